// The demo's model: a gem that turns in its own light, drawn by an animation at the top left.
@@model
\gvar,img,gem
\scp,gem
\l,"anim\turning.b"
\p,0,-25,15,0
\e,0
\ret
