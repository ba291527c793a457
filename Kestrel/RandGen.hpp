// SPDX-License-Identifier: MIT
// RandGen, the search engines' random source: an MT19937 engine behind uniform, Bernoulli,
// binomial and Gaussian draws.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "Kestrel/Component.hpp"

namespace kestrel {

// Every draw builds a fresh standard distribution over the engine, so only the engine's state
// carries from one call to the next, and every draw (a one-value range too) consumes output.
class RandGen : public Component {
protected:
   std::uint32_t seed;  // the seed initialize() uses
   std::mt19937 _gen;   // the engine

public:
   // Seeded from the random device.
   RandGen() : seed(generateRandomSeed()) { initialize(); }

   // Seeded with `_seed`, so the sequence can be replayed.
   explicit RandGen(unsigned _seed) : seed(_seed) { initialize(); }

   ~RandGen() override {}

   static std::string idComponent() { return identity(Component::idComponent(), ":RandGen"); }
   std::string id() const override { return idComponent(); }
   bool compatible(std::string s) override {
      return s == idComponent() || Component::compatible(s);
   }

   // Restarts the engine from `seed`.
   virtual void initialize() { _gen.seed(seed); }

   // Uniform on 0 to 2147483647.
   virtual int rand() { return std::uniform_int_distribution<int>(0, 2147483647)(_gen); }

   // Uniform on 0 to n - 1; 0 when n is 0.
   virtual unsigned rand(unsigned n) {
      return std::uniform_int_distribution<unsigned>(0, n == 0 ? 0 : n - 1)(_gen);
   }

   // Uniform on i to j, both included; i must not exceed j.
   virtual unsigned rand(unsigned i, unsigned j) {
      return std::uniform_int_distribution<unsigned>(i, j)(_gen);
   }

   // True with probability p.
   virtual bool randP(double p) { return p > rand01(); }

   // Uniform on [0, 1).
   virtual double rand01() { return std::uniform_real_distribution<double>(0.0, 1.0)(_gen); }

   // Successes in `tries` trials of probability p.
   virtual int randB(double p, int tries) {
      return std::binomial_distribution<int>(tries, p)(_gen);
   }

   // A binomial draw with a random sign.
   virtual int randBN(double p, int tries) {
      const int y = randB(p, tries);
      const unsigned sign = rand(2);
      return sign == 1 ? -y : y;
   }

   // Normal with the given mean and standard deviation.
   virtual double randG(double mean, double stdev) {
      return std::normal_distribution<double>(mean, stdev)(_gen);
   }

   // Standard normal.
   virtual double randG() { return std::normal_distribution<double>(0.0, 1.0)(_gen); }

   // One value from the standard random device opened with the token "default".
   unsigned generateRandomSeed() {
      std::random_device device("default");
      return device();
   }

   // The seed initialize() uses.
   std::int64_t getSeed() const { return seed; }

   // Replaces the seed; takes effect at the next initialize().
   RandGen& setSeed(unsigned _seed) {
      seed = _seed;
      return *this;
   }
};

}  // namespace kestrel
