// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpSearch.hpp"

namespace knapsack::mkp {

MkpSolution::MkpSolution(const MkpInstance& instance, const std::vector<bool>& packed)
    : bits_(packed.begin(), packed.end()), loads_(loadsOf(instance, packed)) {
   for (std::size_t j = 0; j < packed.size(); ++j) {
      if (packed[j]) profit_ += instance.profit(j);
   }
}

bool MkpSolution::fitsWith(const MkpInstance& instance, std::size_t in,
                           const std::size_t* out) const {
   const Weight* add = instance.column(in);
   const Weight* drop = out ? instance.column(*out) : nullptr;
   for (std::size_t i = 0; i < loads_.size(); ++i) {
      const Weight load = loads_[i] + add[i] - (drop ? drop[i] : 0);
      if (load > instance.capacity(i)) return false;
   }
   return true;
}

void MkpSolution::flip(const MkpInstance& instance, std::size_t j) {
   const Weight sign = bits_[j] ? -1 : 1;
   const Weight* w = instance.column(j);
   for (std::size_t i = 0; i < loads_.size(); ++i) loads_[i] += sign * w[i];
   profit_ += sign * instance.profit(j);
   bits_[j] ^= 1;
}

void MkpSolution::swap(const MkpInstance& instance, std::size_t out, std::size_t in) {
   const Weight* add = instance.column(in);
   const Weight* drop = instance.column(out);
   for (std::size_t i = 0; i < loads_.size(); ++i) loads_[i] += add[i] - drop[i];
   profit_ += instance.profit(in) - instance.profit(out);
   bits_[out] = 0;
   bits_[in] = 1;
}

}  // namespace knapsack::mkp
