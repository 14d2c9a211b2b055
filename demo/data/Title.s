// The title screen: the game's name over the dusk sky, and four buttons: "はじめから" starts
// the story, "つづきから" opens the load screen (dimmed while no save exists), "おまけ" opens
// the scene that shows the engine's features one by one, and "おわる" asks whether to quit.
// As in the story, the right button opens the menu (only loading is open on the title),
// F9 the quick-load list and O the settings.
@@title
\gvar,img,title_bg,title_start,title_continue,title_extras,title_exit,title_curtain
\gvar,msg,title_text
\gvar,inp,pointer
\gvar,dat,title_saves
\gvar,int,title_choice,title_saved,title_fade
\var,int,slot
\cal,title_choice=0
// Saving and the backlog have nothing to work on here: the menu offers loading alone.
\gvar,sys,title_sys
\gvar,skey,story_keys
\scp,title_sys
\lk,18
\scp,story_keys
\a,65615,"config"
\a,65538,"menu"
\a,65656,"quickload"
// A save in any slot of the load screen ("SaveData0.svd" .. "SaveData3.svd").
\cal,title_saved=0
\scp,title_saves
\for,slot=0,slot<4,slot++
\g,"SaveData"+slot+".svd"
\if,ResultInt[0]==1
\cal,title_saved=1
\fi
\next
\scp,title_bg
\l,"image\bg.png"
\p,0,0,0,0
\e,0
// The four buttons: one skin, one below the other.
\scp,title_start,title_continue,title_extras,title_exit
\l,"anim\button.b","image\button.png"
\alg,1,1
\e,0
\scp,title_start
\p,320,260,20,0
\scp,title_continue
\p,320,310,20,0
\scp,title_extras
\p,320,360,20,0
\scp,title_exit
\p,320,410,20,0
// Without a save "つづきから" stays dimmed ("*OnLock") and takes no pointer.
\if,title_saved==0
\scp,title_continue
\in,0
\m,"*OnLock"
\fi
// The name and the captions are one window over the whole screen that takes no clicks,
// written at once.
\scp,title_text
\ts,0,0,640,480
\p,0,0,30,0
\in,0
\e,1
\t,[s,48,48][p,200,120][c,$ffffe0a0]夕焼けの丘[c][s,16,16][p,256,186]A kel demo story[s,20,20][p,270,250]はじめから[p,270,300]
\if,title_saved==0
\t,[c,$ffa0a4b0]つづきから[c]
\else
\t,つづきから
\fi
\t,[p,290,350]おまけ[p,290,400]おわる
\mc
// Back from the story's end, the title fades in from the black it ended on.
\if,title_fade==1
\cal,title_fade=0
\scp,title_curtain
\fr,0,0,640,480,$FF000000
\p,0,0,900,0
\a,255,0
\e,1
\a,0,800
\fi
\stop,@@title_frame
\scp,title_curtain
\d,1
\scp,title_text
\i
\scp,title_start,title_continue,title_extras,title_exit
\d,1
\if,title_choice==2
\scp,title_bg
\d,1
\jmp,@@extras
\fi
\scp,title_sys
\lk,0
\jmp,@@story

// Once a frame: a left click let go over a button chooses it. "つづきから" and "おわる" hand
// over to the engine's load screen and quit question; the title waits on behind them.
@@title_frame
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
\ret
\fi
\scp,title_continue
\gm
\if,ResultStr[0]=="*OnMouse"
\scp,title_sys
\l
\fi
\scp,title_exit
\gm
\if,ResultStr[0]=="*OnMouse"
\scp,title_sys
\ee
\fi
\ret
