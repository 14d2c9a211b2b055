// A message window over a dark panel in the middle of the screen types its pages: Japanese
// and English, a colour and a size change, ruby, a wait and the speaker's voice. A click on
// the window or Enter finishes a page that is still typing, turns a full window one line
// on, and starts the next page once the last one is done.
@@message
\gvar,img,message_panel
\gvar,msg,message
\gvar,int,message_page,message_pages
\scp,message_panel
\fr,0,0,560,112,$B0101830
\p,40,228,40,0
\ss,0,0,560,112
\e,1
\scp,message
\ts,16,6,544,106
\p,40,228,50,0
// The script turns the pages: the window itself takes no clicks.
\in,0
\e,1
\sub,@@message_page
\ret

// The next page; after the last, the first again. What was shown goes to the back log.
@@message_page
\scp,message
\lg
\cc
\cal,message_page=message_page%3+1
\cal,message_pages=message_pages+1
\if,message_page==1
\ac,"ミカ"
\wf,"sound\voice.ogg"
\t,[s,24,24][pi,0,8][c,$ffffd070]ミカ[c]「こんにちは！[w,600]今日は[rb,良,よ]いお[rb,天気,てんき]ですね。」[n]Hello! This window types [c,$ff80ff80]kel[c]'s lines in [s,32,32]big[s] and small letters.
\else
\ac,""
\fi
\if,message_page==2
\t,[s,24,24][pi,0,8]長い文はひとりでに折り返し、ウインドウがいっぱいになると、クリックを待ってから一行ずつ送ります。句読点は行末にはみ出し、「かっこ」は行の終わりに残りません。Enter でも先へ進みます。
\fi
\if,message_page==3
\t,[s,24,24][pi,0,8][n][pc,～ おしまい ～][n][pr,kel demo]
\fi
\ret

// Once a frame: the left button going down over the window's panel, or Enter going down,
// goes on. The keys are read as held and compared with the last frame's, so a frame that
// the scripts skip never loses one.
@@message_frame
\gvar,int,message_held
\var,int,state,held,go
\scp,message
\?mc
\cal,state=ResultInt[0]
\scp,pointer
\k,262157
\if,ResultInt[0]==1
\cal,held=1
\fi
\k,262145
\if,ResultInt[0]==1
\scp,message_panel
\?hit
\if,ResultInt[0]==1
\cal,held=held+2
\fi
\fi
\if,held!=0&&message_held==0
\cal,go=1
\fi
\cal,message_held=held
\if,go==1
\if,state==0
\sub,@@message_page
\else
\scp,message
\mc
\fi
\fi
\ret
