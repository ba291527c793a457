# SPDX-License-Identifier: MIT
# Draws the manual's plots into PLOTS with gnuplot: a kp-solve trace of the annealing's best
# value over time (the run the schema's page names), the searches' best values over time on one
# multidimensional instance, and the time to a proof of the hard classes against the published
# figures.
# cmake -DKP_SOLVE=... -DKP_GENERATE=... -DGNUPLOT=... -DSOURCE=... -DPLOTS=... -P plots.cmake
file(MAKE_DIRECTORY ${PLOTS})
execute_process(COMMAND ${KP_SOLVE} --method anneal -s 1 -t 0.3 --trace ${PLOTS}/trace.csv
                        ${SOURCE}/data/instances/knapPI_2_10000_1000_1.txt
                OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GNUPLOT} -e "trace='${PLOTS}/trace.csv'; image='${PLOTS}/trace.png'"
                        ${SOURCE}/scripts/plot-trace.gp COMMAND_ERROR_IS_FATAL ANY)
# The searches alone on one multidimensional instance, a trace each.
execute_process(COMMAND ${KP_GENERATE} mkp 250 -m 10 -s 1 OUTPUT_FILE ${PLOTS}/searches-mkp.txt
                COMMAND_ERROR_IS_FATAL ANY)
foreach(method anneal late-acceptance tabu iterated-local-search parallel-tempering)
  execute_process(COMMAND ${KP_SOLVE} --method ${method} -s 1 -t 1 --jobs 1
                          --trace ${PLOTS}/${method}.csv ${PLOTS}/searches-mkp.txt
                  OUTPUT_QUIET ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endforeach()
execute_process(COMMAND ${GNUPLOT} -e "folder='${PLOTS}'; image='${PLOTS}/searches.png'"
                        ${SOURCE}/docs/searches.gp COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${GNUPLOT}
                        -e "data='${SOURCE}/docs/data/hard-classes.tsv'; image='${PLOTS}/hard-classes.png'"
                        ${SOURCE}/docs/hard-classes.gp COMMAND_ERROR_IS_FATAL ANY)
