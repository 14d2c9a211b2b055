// The engine starts the game at @@top, and after a reset (the close box's "タイトルへ") at @@reset.
@@reset
\jmp,@@top

@@top
\gvar,img,bg,panel
\gvar,msg,text
\gvar,btn,sea,home
\gvar,skey,keys
\gvar,int,choice
// No key does anything until it is bound: the left button let go, and Enter, go on.
\scp,keys
\a,65537,"click"
\a,65549,"keyclick"
\scp,snd[0]
\l,"sound\bgm.ogg"
\p,1
\scp,bg
\l,"image\bg.png"
\e,1
// A window with a picture of its own hides its text, so its dark panel is a picture beneath it.
\scp,panel
\fr,0,0,600,130,$C0101830
\p,20,335,10,0
\e,1
\scp,text
\ts,40,345,600,460
\p,0,0,20,0
\e,1

@@title
\t,[s,40,40]夕焼けの丘[n][s,20,20]クリックではじめる
\msg
\clk
\cc
\t,[s,22,22][c,$ffffd070]ミカ[c][n]「やっと来たね！　ここが[rb,夕焼,ゆうや]けの丘だよ。」
\msg
\clk
\cc
\t,[s,22,22][c,$ffffd070]ミカ[c][n]「これから、どうする？」
\msg
// Two buttons whose captions are their own text: a click on one ends "\btn".
\scp,sea,home
\ts,0,0,200,40
\ss,0,0,200,40
\e,0
\scp,sea
\p,100,200,20,0
\t,[s,24,24]海へ行く
\ui,1
\scp,home
\p,360,200,20,0
\t,[s,24,24]家に帰る
\ui,2
\btn
\cal,choice=ResultBtnInt[0]
\scp,sea,home
\d,1
\scp,text
\cc
\if,choice==1
\t,[s,22,22]二人は海へ走った。
\else
\t,[s,22,22]二人は家に帰った。
\fi
\msg
\clk
\cc
\jmp,@@title

// Every frame, from the very first one: S saves the game, L loads it back.
@@OnFrameEvent
\gvar,inp,keyboard
\gvar,dat,saves
\scp,keyboard
\k,65619
\if,ResultInt[0]==1
\scp,saves
\s,"SaveData1.svd"
\fi
\scp,keyboard
\k,65612
\if,ResultInt[0]==1
\scp,saves
\l,"SaveData1.svd"
\fi
\ret
