// Two choice buttons under the message window, their captions typed into their own text:
// the one chosen last is locked (grey, it takes no click) until the other is chosen. Which
// was chosen is counted in demo_yes and demo_no. A left click let go is the game's click,
// which the buttons take.
@@choice
\gvar,btn,choice_yes,choice_no
\gvar,int,demo_yes,demo_no
\gvar,skey,choice_keys
\scp,choice_keys
\a,65537,"click"
\scp,choice_yes
\l,"anim\choice.b"
\p,40,352,60,0
\ts,0,0,160,36
\t,[s,20,20][p,60,8]はい
\ui,1
\e,0
\scp,choice_no
\l,"anim\choice.b"
\p,40,396,60,0
\ts,0,0,160,36
\t,[s,20,20][p,50,8]いいえ
\ui,2
\e,0
\lk,1
\ret

// Once a frame: a choice clicked locks it and frees the other.
@@choice_frame
\scp,pointer
\gbc
\if,ResultInt[0]==1
\cal,demo_yes=demo_yes+1
\scp,choice_yes
\lk,1
\scp,choice_no
\lk,0
\fi
\if,ResultInt[0]==2
\cal,demo_no=demo_no+1
\scp,choice_no
\lk,1
\scp,choice_yes
\lk,0
\fi
\ret
