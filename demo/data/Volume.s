// A slider at the bottom right that sets the music's volume while it plays: dragged, it
// reports itself through the input object, and the frame hands its value (0..256) to the
// music channel.
@@volume
\gvar,bar,volume
\scp,volume
\l2,"anim\slider_thumb.b","anim\slider_track.b","anim\slider_fill.b",0
\mv,256
\vt,150
\p,420,440,30,0
\v,256,1
\ui,1
\e
\ret

// Once a frame: when the slider was dragged, the music follows it at once. A stream at
// volume 0 pauses, so the music plays on again as soon as the slider leaves 0.
@@volume_frame
\var,int,level
\scp,pointer
\gsc
\if,ResultInt[0]==1
\scp,volume
\?v
\cal,level=ResultInt[0]
\scp,snd[0]
\v,level,0
\if,level>0
\p,1
\fi
\fi
\ret
