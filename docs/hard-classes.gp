# SPDX-License-Identifier: MIT
# The manual's plot of the time to a proof of the hard classes (data/hard-classes.tsv), on a
# logarithmic axis: 1.2.0, this release's default and --exact, and the published figures.
# Usage: gnuplot -e "data='data/hard-classes.tsv'; image='hard-classes.png'" hard-classes.gp
set datafile separator "\t"
set datafile commentschars "#"
set terminal png size 1000,520
set output image
set title 'Time to a proof, 10^4 items, R = 1000'
set ylabel 'milliseconds'
set logscale y
set yrange [0.1:5000]
set style data histograms
set style histogram clustered gap 1
set style fill solid 0.8 border -1
set boxwidth 0.9
set xtics rotate by -20 scale 0
set key top right
set grid ytics
plot data using 2:xtic(1) title columnheader(2), '' using 3 title columnheader(3), \
     '' using 4 title columnheader(4), '' using 5 title columnheader(5)
