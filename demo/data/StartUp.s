// The demo game's start: the engine begins at @@top.
@@top
\sub,@@music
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

// Music for the whole game, looped on stream channel 0 (the BGM volume), and a chime on
// effect channel 0 (the SE volume) to say hello.
@@music
\scp,snd[0]
\l,"sound\bgm.ogg"
\p,1
\scp,dsnd[0]
\t,2
\l,"sound\chime.ogg"
\p,0
\ret
