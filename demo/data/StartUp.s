// The demo game's start: the engine begins at @@top, on the title screen.
@@top
\jmp,@@title

// The scene of the engine's features, reached from the title.
@@extras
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
\sub,@@scene
\sub,@@volume
\sub,@@choice
\sub,@@message
\sub,@@saves
\sub,@@name
\sub,@@movies
\sub,@@model
\sub,@@utility
\sub,@@screens

// The scene plays while the game waits in "stop": the pictures follow the pointer, and
// @@frame looks at the button once a frame.
@@idle
\stop,@@frame

@@finish
\gvar,str,demo_state
\cal,demo_state="done"
\ret

// A backdrop, a badge that glides across the sky while it fades, and a button with its
// caption.
@@scene
\gvar,img,backdrop,badge,button
\gvar,msg,button_caption
\gvar,inp,pointer
\gvar,int,demo_clicks,badge_side
\scp,backdrop
\l,"image\bg.png"
\p,0,0,0,0
\e,0
\scp,badge
\l,"image\badge.argb"
\alg,1,1
\p,-32,120,10,0
\e,0
\mm,8,100
\p,576,120,10,2400
\a,96,2400
// The button's look lives in its animation; the picture is its image entry 0.
\scp,button
\l,"anim\button.b","image\button.png"
\alg,1,1
\p,320,400,20,0
\e,0
// The caption is a window of its own over the button that takes no clicks, written at once.
\scp,button_caption
\ts,0,0,160,40
\p,240,380,25,0
\in,0
\e,1
\t,[s,18,18][p,0,11][pc,おしてね]
\mc
\ret

// Once a frame: a left click let go over the button sends the badge back the other way.
@@frame
\sub,@@volume_frame
\sub,@@choice_frame
\sub,@@message_frame
\sub,@@saves_frame
\sub,@@name_frame
\var,str,look
\sub,@@moviesframe
\if,movie_busy!=0
\ret
\fi
\scp,button
\gm
\cal,look=ResultStr[0]
\scp,pointer
\k,65537
\if,ResultInt[0]==1
\if,look=="*OnMouse"
\sub,@@clicked
\fi
\fi
\ret

@@clicked
\cal,demo_clicks=demo_clicks+1
\sub,@@chime
\scp,badge
\if,badge_side==0
\p,64,120,10,1500
\a,255,1500
\cal,badge_side=1
\else
\p,576,120,10,2400
\a,96,2400
\cal,badge_side=0
\fi
\ret

// A reset starts the game over.
@@reset
\jmp,@@top

// Music for the whole game, looped on stream channel 0 (the BGM volume), at full volume
// whatever the channel was left at (the story's ending fades it to 0), and a chime on effect
// channel 0 (the SE volume) to say hello.
@@music
\scp,snd[0]
\l,"sound\bgm.ogg"
\v,256,0
\p,1
\scp,dsnd[0]
\t,2
\l,"sound\chime.ogg"
\p,0
\ret

// The chime again for each click on the button.
@@chime
\scp,dsnd[0]
\p,0
\ret

@@@Volume.s
@@@Choice.s
@@@Message.s
@@@Saves.s

@@@Name.s

@@@movies.s

@@@Title.s
@@@Story.s
@@@model.s
@@@Utility.s
@@@Screens.s
