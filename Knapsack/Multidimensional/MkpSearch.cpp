// SPDX-License-Identifier: MIT
#include "Knapsack/Multidimensional/MkpSearch.hpp"

namespace knapsack::mkp {

MkpSolution::MkpSolution(const MkpInstance& instance, const std::vector<bool>& packed,
                         const std::vector<std::uint32_t>* ranks)
    : bits_(packed.begin(), packed.end()), loads_(loadsOf(instance, packed)), ranks_(ranks) {
   if (ranks_) byRank_.assign((packed.size() + 63) / 64, 0);
   for (std::size_t j = 0; j < packed.size(); ++j) {
      if (!packed[j]) continue;
      profit_ += instance.profit(j);
      toggleRank(j);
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
   toggleRank(j);
}

void MkpSolution::swap(const MkpInstance& instance, std::size_t out, std::size_t in) {
   const Weight* add = instance.column(in);
   const Weight* drop = instance.column(out);
   for (std::size_t i = 0; i < loads_.size(); ++i) loads_[i] += add[i] - drop[i];
   profit_ += instance.profit(in) - instance.profit(out);
   bits_[out] = 0;
   bits_[in] = 1;
   toggleRank(out);
   toggleRank(in);
}

}  // namespace knapsack::mkp
