# SPDX-License-Identifier: MIT
# Turns a kp-solve trace (--trace FILE) into a PNG of one run: the best value that fits, and the
# temperature on a logarithmic axis, over time. Rows while no selection that fits has been
# found have no value and are left out.
# Usage: gnuplot -e "trace='trace.csv'; image='trace.png'" scripts/plot-trace.gp
#        (optionally run=N, default 1)
if (!exists("trace")) trace = 'trace.csv'
if (!exists("image")) image = 'trace.png'
if (!exists("run")) run = 1

set datafile separator ','
set datafile missing ''
set terminal png size 1000,560
set output image
set title sprintf("kp-solve trace, run %d", run)
set xlabel 'seconds'
set ylabel 'best value that fits'
set y2label 'temperature'
set logscale y2
set format y '%.10g'
set format y2 '%.0e'
set ytics nomirror
set y2tics
set key bottom right
set grid
plot trace using ($1 == run ? $3 : 1/0):5 every ::1 with lines linewidth 2 title 'best value that fits' axes x1y1, \
     trace using ($1 == run ? $3 : 1/0):4 every ::1 with lines title 'temperature' axes x1y2
