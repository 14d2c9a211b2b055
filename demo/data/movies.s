// The demo's movies: the first click on the button starts a Theora clip with its own sound
// inside the scene, played once; the second starts a full-screen movie that a click skips.
@@movies
\gvar,theora,movclip
\gvar,show,intro
\gvar,int,movie_busy,movie_end,movie_shown,clip_started
\ret

// Once a frame, before the scene looks at its button: movie_busy is 1 while the
// full-screen movie holds the screen, 2 for the frame that its skipping click ends.
@@moviesframe
\if,demo_clicks>=1
\if,clip_started==0
\scp,movclip
\l,"clip.ogv"
\pp,40,180,5
\ss,160,120
\e
\p,0
\cal,clip_started=1
\fi
\fi
\if,movie_busy==2
\cal,movie_busy=0
\ret
\fi
\if,movie_busy==1
\scp,intro
\?sk
\if,ResultInt[0]>=movie_end
\i
\cal,movie_busy=0
\ret
\fi
\scp,pointer
\k,65537
\if,ResultInt[0]==1
\scp,intro
\i
\cal,movie_busy=2
\fi
\ret
\fi
\if,demo_clicks>=2
\if,movie_shown==0
\scp,intro
\l,"intro.avi"
\pp,0,0,1000
\ss,640,480
\tt
\cal,movie_end=ResultInt[0]
\p
\cal,movie_busy=1
\cal,movie_shown=1
\fi
\fi
\ret
