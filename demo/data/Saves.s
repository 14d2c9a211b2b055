// Saving and loading from the scripts: S saves the game to "SaveData\Demo.svd" and L loads
// it back; M keeps a snapshot of the game in memory and N goes back to it. A loaded game
// shows the very picture it showed when it was saved, the badge halfway where it was.
@@saves
\gvar,dat,savefile
\gvar,mdat,snapshots
\ret

// Once a frame: a key held down asks for a save or a load (262144 + the key: "down").
@@saves_frame
\scp,pointer
\k,262227
\if,ResultInt[0]==1
\scp,savefile
\s,"Demo.svd"
\fi
\scp,pointer
\k,262220
\if,ResultInt[0]==1
\scp,savefile
\l,"Demo.svd"
\fi
\scp,pointer
\k,262221
\if,ResultInt[0]==1
\scp,snapshots
\s,"demo"
\fi
\scp,pointer
\k,262222
\if,ResultInt[0]==1
\scp,snapshots
\l,"demo"
\fi
\ret
