// The engine's own screens: a right click opens the menu (its layout is
// "System\Menu\Layout.dat"), whose buttons open the save and the load screen and the
// backlog; a slot chosen there and "open" saves the game into it, with its thumbnail, or
// loads it back. The backlog lists the messages shown so far; a click on one with a voice
// plays it again. A game starts with every system function locked: the menu, saving,
// loading and the backlog are let go.
@@screens
\gvar,sys,screen_system
\scp,screen_system
// 0x0FFFFFFF without 512 (menu), 2 (save), 4 (load) and 16 (backlog).
\lk,268434921
\gvar,skey,screen_keys
\scp,screen_keys
// 65538: the right button let go (65536 + 2).
\a,65538,"menu"
\ret
