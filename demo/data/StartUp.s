// The demo game's start: the engine begins at @@top.
@@top
\var,int,count,total
\var,str,greeting
\cal,greeting="こんにちは、世界"
\for,count,1,10
\cal,total=total+count
\next
\gvar,int,demo_total
\cal,demo_total=total
\sub,@@finish
\wait,1000

@@finish
\gvar,str,demo_state
\cal,demo_state="done"
\ret
