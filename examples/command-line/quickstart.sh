./build/kp-solve data/instances/knapPI_1_1000_1000_1.txt
./build/kp-generate strongly-correlated 10000 -r 100000 -s 1 > sc.txt
./build/kp-solve --time-limit 5 --seed 1 sc.txt
./build/kp-solve --output json data/instances/f8_l-d_kp_23_10000.txt
./build/kp-solve --runs 3 --jobs 3 --output csv data/instances/knapPI_*_100_1000_1.txt > results.csv
