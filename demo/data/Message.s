// A message window in the middle of the screen types its pages: Japanese and English, a
// colour and a size change, ruby, a wait and the speaker's voice. Its panel
// ("anim\window_wide.b") is as opaque as the player set the message window in the settings,
// and a mark blinks at its corner while a full window waits. A click on the window or Enter
// finishes a page that is still typing, turns a full window one line on, and starts the
// next page once the last one is done.
@@message
\gvar,msg,message
\gvar,int,message_page,message_pages
\scp,message
\l,"anim\window_wide.b"
\ts,16,2,544,120
\p,40,222,50,0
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
\t,[s,24,24][pi,0,14][c,$ffffd070]ミカ[c]「こんにちは！[w,600]今日は[rs,12,12][rp,0,-14][rb,良,よ]いお[rb,天気,てんき]ですね。」[n]Hello! This window types [c,$ff80ff80]kel[c]'s lines in [s,32,32]big[s] and small letters.
\else
\ac,""
\fi
\if,message_page==2
\t,[s,24,24][pi,0,14]長い文はひとりでに折り返し、ウインドウがいっぱいになると、クリックを待ってから一行ずつ送ります。句読点は行末にはみ出し、「かっこ」は行の終わりに残りません。Enter でも先へ進みます。
\fi
\if,message_page==3
\t,[s,24,24][pi,0,14][n][pc,～ おしまい ～][n][pr,kel demo]
\fi
\ret

// Once a frame: the left button going down over the window (40..599 x 222..345), or Enter
// going down, goes on. The keys are read as held and compared with the last frame's, so a
// frame that the scripts skip never loses one.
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
\mp
\if,ResultInt[0]>=40&&ResultInt[0]<600&&ResultInt[1]>=222&&ResultInt[1]<346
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
