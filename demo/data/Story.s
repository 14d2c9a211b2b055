// The story: an opening movie, then two scenes on a hill at dusk. Mika asks the player's
// name, shows a clip she filmed and a stone she found, and the player chooses where to go:
// the sea or home, each with its own ending and score. Each page types with its speaker's
// name, waits for a click (the blinking mark at the window's corner) and goes to the back log.
@@story
\gvar,img,story_bg,story_chara,story_tint,story_sun,story_gem,story_curtain,story_go_sea,story_go_home
\gvar,msg,story_msg,story_captions
\gvar,csr,story_mark
\gvar,show,story_movie
\gvar,theora,story_clip
\gvar,dlg,story_ask
\gvar,skey,story_keys
\gvar,dat,story_saves
\gvar,str,story_name
\gvar,int,story_on,story_chapter,story_choice,story_ending,story_movie_end,story_skipped,story_pages
\cal,story_on=1
\cal,story_pages=0
// A left click or Enter goes on; O opens the settings (as on the title); the right button
// opens the menu (save, load, backlog); F5 saves to the next quick slot and F9 picks one to
// load back.
\scp,story_keys
\a,65537,"click"
\a,65549,"keyclick"
\a,65615,"config"
\a,65538,"menu"
\a,65652,"quicksave"
\a,65656,"quickload"
// The quick save's notice "セーブしました" at the top right: the engine shows it after F5
// ("*OnQuickSave" on the system cursor image), the story after S.
\gvar,scsr,story_notice
\scp,story_notice
\l,"anim\notice.b","image\saved.png"
\p,452,12,950,0
\e,1
\sub,@@story_opening
\sub,@@story_chapter1
\sub,@@story_chapter2
\sub,@@story_choose
\if,story_choice==1
\sub,@@story_sea
\else
\sub,@@story_home
\fi
\sub,@@story_end
\jmp,@@title

// Music, faded in, looping from 1 s to 3.5 s of its file.
@@story_music
\scp,snd[0]
\l,"sound\bgm.ogg"
\v,0,0
\p,1
\v,256,2000
\ret

// The opening movie over the whole screen; a click skips it.
@@story_opening
\scp,story_movie
\l,"intro.avi"
\pp,0,0,1000
\ss,640,480
\tt
\cal,story_movie_end=ResultInt[0]
\p
\stop,@@story_opening_frame
\scp,story_movie
\i
\ret

@@story_opening_frame
\scp,story_movie
\?sk
\if,ResultInt[0]>=story_movie_end
\play
\ret
\fi
\scp,pointer
\k,65537
\if,ResultInt[0]==1
\cal,story_skipped=1
\play
\fi
\ret

// From black to the scene: the curtain, a black screen above everything, fades out.
@@story_curtain_out
\scp,story_curtain
\fr,0,0,640,480,$FF000000
\p,0,0,900,0
\a,255,0
\e,1
\a,0,800
\wait,800
\d,1
\ret

// From the scene to black.
@@story_curtain_in
\scp,story_curtain
\fr,0,0,640,480,$FF000000
\p,0,0,900,0
\a,0,0
\e,1
\a,255,600
\wait,600
\ret

// The message window at the bottom, its panel as opaque as the player set the message
// window in the settings ("anim\window.b"), and the click mark in its corner.
@@story_window
\scp,story_msg
\l,"anim\window.b"
\ts,16,8,584,124
\p,20,340,50,0
\e,1
\scp,story_mark
\l,"anim\waiticon.b"
\p,596,452,60,0
\e,1
\ret

// One page is typed, waits for a click, and goes to the back log.
@@story_page
\msg
\clk
\scp,story_msg
\lg
\cc
\cal,story_pages=story_pages+1
\ret

@@story_chapter1
\cal,story_chapter=1
\sub,@@story_music
\scp,story_bg
\l,"image\bg.png"
\p,0,0,0,0
\e,1
\sub,@@story_window
\sub,@@story_curtain_out
// Mika walks in from the right.
\scp,story_chara
\l,"image\chara.argb"
\alg,1,2
\mm,8,100
\p,700,340,10,0
\e,1
\p,480,340,10,900
\wait,900
\scp,story_msg
\ac,"ミカ"
\wf,"sound\voice.ogg"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n][rs,12,12][rp,0,-13]「やっと来たね！　ここが[rb,夕焼,ゆうや]けの[rb,丘,おか]だよ。」
\sub,@@story_page
\scp,story_msg
\ac,""
\t,[s,22,22][pi,0,12]丘の上には風が吹いていて、空は[c,$ffffa060]オレンジ色[c]に染まりはじめていた。
\sub,@@story_page
\scp,story_msg
\ac,"ミカ"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n]「ところで、あなたの[s,30,30]名前[s]は？」
\sub,@@story_page
\sub,@@story_ask_name
\scp,story_msg
\ac,"ミカ"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n]「
\o,story_name
\t,さん、よろしくね。見て、昨日ここで撮った映像。」
\scp,story_clip
\l,"clip.ogv"
\pp,240,60,5
\ss,160,120
\e
\p,0
\sub,@@story_page
\scp,story_clip
\i
\ret

// The name, asked in a dialog; "ハル" when none is given.
@@story_ask_name
\cal,story_name="ハル"
\scp,story_ask
\t,"お名前"
\c,"あなたのお名前を入力してください。"
\l,16
\p,story_name
\e
\if,ResultInt[0]==1
\if,ResultStr[0]!=""
\cal,story_name=ResultStr[0]
\fi
\fi
\ret

@@story_chapter2
\sub,@@story_curtain_in
\cal,story_chapter=2
\scp,story_chara
\d,1
\scp,story_tint
\fr,0,0,640,480,$60FF6020
\p,0,0,5,0
\e,1
\scp,story_sun
\l,"anim\sun.b"
\alg,1,1
\p,110,110,3,0
\e,0
// The stone Mika found turns in her hand, lit by the sunset.
\scp,story_gem
\l,"anim\turning.b"
\p,255,75,12,0
\e,0
\sub,@@story_curtain_out
\scp,story_msg
\ac,""
\t,[s,22,22][pi,0,12]日が沈んでいく。ミカの拾った石が夕日にきらめく。丘のむこうには海が、うしろには町の明かりが見える。
\sub,@@story_page
\scp,story_chara
\e,1
\scp,story_msg
\ac,"ミカ"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n]「ねえ、これからどうする？」
\msg
\ret

// The choice: two buttons over the scene with their captions; the window's question stays.
@@story_choose
\cal,story_choice=0
\scp,story_go_sea
\l,"anim\button.b","image\button.png"
\alg,1,1
\p,200,240,70,0
\e,0
\scp,story_go_home
\l,"anim\button.b","image\button.png"
\alg,1,1
\p,440,240,70,0
\e,0
\scp,story_captions
\ts,0,0,640,300
\p,0,0,80,0
\in,0
\e,1
\t,[s,20,20][p,155,228]海へ行く[p,395,228]家に帰る
\mc
\stop,@@story_choose_frame
\scp,story_captions
\i
\scp,story_go_sea
\d,1
\scp,story_go_home
\d,1
\scp,story_msg
\lg
\cc
\ret

@@story_choose_frame
\scp,pointer
\k,65537
\if,ResultInt[0]!=1
\ret
\fi
\scp,story_go_sea
\gm
\if,ResultStr[0]=="*OnMouse"
\cal,story_choice=1
\fi
\scp,story_go_home
\gm
\if,ResultStr[0]=="*OnMouse"
\cal,story_choice=2
\fi
\if,story_choice!=0
\play
\fi
\ret

@@story_sea
\scp,story_msg
\ac,"ミカ"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n]「海だね！　走ろう、[c,$ff80ff80]日が沈む前に[c]！」
\sub,@@story_page
\sub,@@story_curtain_in
\scp,story_tint
\fr,0,0,640,480,$A02040C0
\scp,story_sun
\p,160,290,3,0
\sub,@@story_curtain_out
\scp,story_msg
\ac,""
\t,[s,22,22][pi,0,12]二人は波打ちぎわで、最後の光が海に溶けるまで見ていた。[n][pc,～ 海の終わり ～]
\cal,story_ending=1
\sub,@@story_page
\ret

@@story_home
\scp,story_msg
\ac,"ミカ"
\t,[s,22,22][pi,0,12][c,$ffffd070]ミカ[c][n]「そうだね。また明日、ここで会おう。」
\sub,@@story_page
\sub,@@story_curtain_in
\scp,story_sun
\d,1
\scp,story_gem
\d,1
\scp,story_chara
\d,1
\scp,story_tint
\fr,0,0,640,480,$C0101040
\sub,@@story_curtain_out
\scp,story_msg
\ac,""
\t,[s,22,22][pi,0,12]町の明かりがひとつ、またひとつと灯っていく。[n][pc,～ 家路の終わり ～]
\cal,story_ending=2
\sub,@@story_page
\ret

// The end: the picture and the music fade out, and over the black the score (the ending's
// points and ten for each page read) and the best one kept in the registry wait for a
// click; then the title fades in from the black.
@@story_end
\gvar,msg,story_result
\gvar,int,title_fade
\var,str,line
\sub,@@story_score
\scp,snd[0]
\v,0,1500
\sub,@@story_curtain_in
\scp,story_result
\ts,0,0,640,480
\p,0,0,950,0
\in,0
\e,1
\t,[s,20,20][c,$ffa0a4b0][p,0,140][pc,～ おしまい ～][c][s,28,28][p,0,200]
\cal,line="スコア　"+story_score
\opc,line
\t,[p,0,250]
\cal,line="ベストスコア　"+story_best
\opc,line
\t,[s,16,16][c,$ffa0a4b0][p,0,400][pc,クリックでタイトルへ][c]
\mc
\clk
\scp,story_result
\i
\scp,snd[0]
\s,0
\cal,story_on=0
\cal,title_fade=1
\scp,story_keys
\i
\scp,story_notice
\d,1
\scp,story_curtain
\d,1
\scp,story_msg
\i
\scp,story_mark
\d,1
\scp,story_bg
\d,1
\scp,story_chara
\d,1
\scp,story_tint
\d,1
\scp,story_sun
\d,1
\scp,story_gem
\d,1
\ret

@@story_score
\gvar,reg,story_registry
\gvar,int,story_score,story_best
\cal,story_score=story_pages*10
\if,story_ending==1
\cal,story_score=story_score+300
\else
\cal,story_score=story_score+200
\fi
\scp,story_registry
\?v,"HKEY_CURRENT_USER","Software\kel\demo","StoryHighScore"
\if,story_score>ResultInt[0]
\vi,"HKEY_CURRENT_USER","Software\kel\demo","StoryHighScore",story_score
\fi
\?v,"HKEY_CURRENT_USER","Software\kel\demo","StoryHighScore"
\cal,story_best=ResultInt[0]
\ret

// Every frame of the story: S saves the game to slot 1 and says so, and L loads it back
// (keys read as held down, one save or load each time the key goes down). A game loaded
// from that save goes on right after the save's line, so the notice is not given there: it
// comes on the next frame, asked for in a system variable, which no save holds.
@@OnFrameEvent
\gvar,int,story_on,story_held
\svar,int,story_notice_due
\var,int,held
\if,story_on!=1
\ret
\fi
\if,story_notice_due==1
\cal,story_notice_due=0
\scp,story_notice
\m,"*OnQuickSave"
\fi
\scp,pointer
\k,262227
\if,ResultInt[0]==1
\cal,held=1
\fi
\k,262220
\if,ResultInt[0]==1
\cal,held=2
\fi
\if,held!=story_held
\cal,story_held=held
\if,held==1
\cal,story_notice_due=1
\scp,story_saves
\s,"SaveData1.svd"
\if,ResultInt[0]!=1
\cal,story_notice_due=0
\fi
\fi
\if,held==2
\scp,story_saves
\l,"SaveData1.svd"
\fi
\fi
\ret
