// The demo game's start: the engine begins at @@top.
@@top
\var,int,count,total
\var,str,greeting
\cal,greeting="こんにちは、世界"
\for,count=1,count<=10,count++
\cal,total=total+count
\next
\gvar,int,demo_total
\cal,demo_total=total
\sub,@@finish

// Nothing more to do: idle, a second at a time.
@@idle
\wait,1000
\jmp,@@idle

@@finish
\gvar,str,demo_state
\cal,demo_state="done"
\ret

// A reset starts the game over.
@@reset
\jmp,@@top
