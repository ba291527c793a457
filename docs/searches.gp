# SPDX-License-Identifier: MIT
# The manual's plot of the searches alone on one multidimensional instance: each kp-solve trace's
# best value that fits over time, one line a method.
# Usage: gnuplot -e "folder='plots'; image='searches.png'" searches.gp
#        (folder holds anneal.csv, late-acceptance.csv, tabu.csv, iterated-local-search.csv and
#        parallel-tempering.csv, each written by kp-solve --trace)
set datafile separator ','
set datafile missing ''
set terminal png size 1100,560
set output image
set title 'The searches alone, kp-generate mkp 250 -m 10 -s 1, one thread, 1 s each'
set xlabel 'seconds'
set ylabel 'best value that fits'
set format y '%.10g'
set key outside right top
set grid
methods = 'anneal late-acceptance tabu iterated-local-search parallel-tempering'
plot for [m in methods] folder.'/'.m.'.csv' using 3:5 every ::1 with steps linewidth 2 title m
