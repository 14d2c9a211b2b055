// The player's name: P opens the text-input dialog (its title, prompt and a limit of 16
// bytes are set once), and the name given is greeted in a box and kept in demo_name.
@@name
\gvar,dlg,name_dialog
\gvar,dlgs,dialogs
\gvar,str,demo_name
\scp,name_dialog
\t,"お名前"
\c,"あなたのお名前を入力してください。"
\l,16
\ret

// Once a frame: a press of P asks for the name.
@@name_frame
\scp,pointer
\k,80
\if,ResultInt[0]==1
\scp,name_dialog
\p,demo_name
\e
\if,ResultInt[0]==1
\cal,demo_name=ResultStr[0]
\scp,dialogs
\d1,"ようこそ、"+demo_name+"さん。","",""
\fi
\fi
\ret
