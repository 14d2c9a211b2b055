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

// Once a frame: when the slider was dragged, the music follows it at once.
@@volume_frame
\scp,pointer
\gsc
\if,ResultInt[0]==1
\scp,volume
\?v
\scp,snd[0]
\v,ResultInt[0],0
\fi
\ret
