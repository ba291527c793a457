// SPDX-License-Identifier: MIT
// Small hand-written framework components for the tests: a counting evaluator over bit
// vectors, a flip move, a scripted neighbourhood and a fixed constructive.
#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Kestrel/Constructive.hpp"
#include "Kestrel/Evaluation.hpp"
#include "Kestrel/Evaluator.hpp"
#include "Kestrel/Move.hpp"
#include "Kestrel/NS.hpp"

namespace testsupport {

using Bits = std::vector<bool>;
using Ev = kestrel::Evaluation<>;
using Pair = std::pair<Bits, Ev>;

// Escapes a literal text for use in a death-test regular expression.
inline std::string literal(const std::string& text) {
   std::string out;
   for (char c : text) {
      if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
      out += c;
   }
   return out;
}

// Values a bit vector by a score per set bit (1 each unless given), counting its calls.
class CountingEvaluator : public kestrel::Evaluator<Bits, Ev, Pair> {
public:
   explicit CountingEvaluator(bool minimizing = false, std::vector<double> scores = {})
       : minimizing(minimizing), scores(std::move(scores)) {}

   Ev evaluate(const Bits& s) override {
      ++calls;
      double value = 0;
      for (std::size_t i = 0; i < s.size(); ++i) {
         if (s[i]) value += i < scores.size() ? scores[i] : 1.0;
      }
      return Ev(value);
   }
   bool isMinimization() const override { return minimizing; }

   int calls = 0;  // evaluate() calls so far

private:
   bool minimizing;
   std::vector<double> scores;
};

// Flips bit k; its reverse flips the same bit. `applicable` answers canBeApplied().
class FlipMove : public kestrel::Move<Pair> {
public:
   explicit FlipMove(int k, bool applicable = true) : k(k), applicable(applicable) {}

   bool canBeApplied(const Pair&) override {
      ++canBeAppliedCalls;
      return applicable;
   }
   kestrel::uptr<kestrel::Move<Pair>> apply(Pair& se) override {
      se.first[k] = !se.first[k];
      return std::make_unique<FlipMove>(k);
   }
   bool operator==(const kestrel::Move<Pair>& m) override {
      const auto* other = dynamic_cast<const FlipMove*>(&m);
      return other && other->k == k;
   }

   int k;
   bool applicable;
   static inline int canBeAppliedCalls = 0;
};

// Hands out whatever its script returns, counting the calls.
class ScriptedNS : public kestrel::NS<Pair> {
public:
   using Script = std::function<kestrel::uptr<kestrel::Move<Pair>>(const Pair&)>;
   explicit ScriptedNS(Script script) : script(std::move(script)) {}

   kestrel::uptr<kestrel::Move<Pair>> randomMove(const Pair& se) override {
      ++calls;
      return script(se);
   }

   int calls = 0;  // randomMove() calls so far

private:
   Script script;
};

// Always yields the same solution, or nothing.
class FixedConstructive : public kestrel::Constructive<Bits> {
public:
   explicit FixedConstructive(std::optional<Bits> solution) : solution(std::move(solution)) {}
   std::optional<Bits> generateSolution(double timelimit) override {
      lastTimelimit = timelimit;
      ++calls;
      return solution;
   }

   std::optional<Bits> solution;
   double lastTimelimit = -1;  // the time budget of the last call
   int calls = 0;              // generateSolution() calls so far
};

}  // namespace testsupport
