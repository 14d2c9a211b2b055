\gvar,str,s
\fmt,"%5d|%s",3
\div,"a,b",","
\scp,sys
\clk
\go,@@top
