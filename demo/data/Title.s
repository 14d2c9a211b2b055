// The title screen: the game's name over the dusk sky, and two buttons: "はじめから" starts
// the story, "おまけ" opens the scene that shows the engine's features one by one.
@@title
\gvar,img,title_bg,title_start,title_extras
\gvar,msg,title_text
\gvar,inp,pointer
\gvar,int,title_choice
\cal,title_choice=0
// The system functions are unlocked, and O opens the settings.
\gvar,sys,title_sys
\gvar,skey,story_keys
\scp,title_sys
\lk,0
\scp,story_keys
\a,65615,"config"
\scp,title_bg
\l,"image\bg.png"
\p,0,0,0,0
\e,0
\scp,title_start
\l,"anim\button.b","image\button.png"
\alg,1,1
\p,320,300,20,0
\e,0
\scp,title_extras
\l,"anim\button.b","image\button.png"
\alg,1,1
\p,320,370,20,0
\e,0
// The name and the captions are one window over the whole screen that takes no clicks,
// written at once.
\scp,title_text
\ts,0,0,640,480
\p,0,0,30,0
\in,0
\e,1
\t,[s,48,48][p,200,120][c,$ffffe0a0]夕焼けの丘[c][s,16,16][p,256,186]A kel demo story[s,20,20][p,270,290]はじめから[p,290,360]おまけ
\mc
\stop,@@title_frame
\scp,title_text
\i
\scp,title_start
\d,1
\scp,title_extras
\d,1
\if,title_choice==2
\scp,title_bg
\d,1
\jmp,@@extras
\fi
\jmp,@@story

// Once a frame: a left click let go over a button chooses it.
@@title_frame
\var,str,look
\scp,pointer
\k,65537
\if,ResultInt[0]!=1
\ret
\fi
\scp,title_start
\gm
\if,ResultStr[0]=="*OnMouse"
\cal,title_choice=1
\fi
\scp,title_extras
\gm
\if,ResultStr[0]=="*OnMouse"
\cal,title_choice=2
\fi
\if,title_choice!=0
\play
\fi
\ret
