// FMove, a move made of a data value and plain functions that apply, test and compare it;
// with the default test (always applicable) and comparison (never equal).
#pragma once

#include <iostream>
#include <memory>
#include <string>

#include "Kestrel/Move.hpp"
#include "Kestrel/myconcepts.hpp"

namespace kestrel {

// Every move can be applied.
template <class M, class XES>
inline bool fDefaultCanBeApplied(const M& /*m*/, const XES& /*se*/) {
   return true;
}

// No two moves compare equal.
template <class M, class XES>
inline bool fDefaultCompareEq(const M& /*m*/,
                              const Move<XES, typename XES::second_type, XES>& /*move*/) {
   return false;
}

// How many freed moves a thread keeps for reuse; none under AddressSanitizer, which must see
// every allocation to catch a use after free.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr int recycledMoves = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr int recycledMoves = 0;
#else
inline constexpr int recycledMoves = 16;
#endif
#else
inline constexpr int recycledMoves = 16;
#endif

// M is the move's data (the item index of a flip, say), XES the solution-evaluation pair.
// fApply changes the pair's solution and returns the data of the reverse move, which is built
// with the same three functions.
template <class M, class XES>
class FMove : public Move<XES, typename XES::second_type, XES> {
public:
   using XEv = typename XES::second_type;
   using XSH = XES;
   using BaseMove = Move<XES, XEv, XES>;

   M m;                                            // the move's data
   M (*fApply)(const M&, XES&);                    // applies, returns the reverse data
   bool (*fCanBeApplied)(const M&, const XES&);    // whether the move applies
   bool (*fCompareEq)(const M&, const BaseMove&);  // whether it equals another move

   FMove(const M& _m, M (*_fApply)(const M&, XES&),
         bool (*_fCanBeApplied)(const M&, const XES&) = fDefaultCanBeApplied<M, XES>,
         bool (*_fCompareEq)(const M&, const BaseMove&) = fDefaultCompareEq<M, XES>)
       : m(_m), fApply(_fApply), fCanBeApplied(_fCanBeApplied), fCompareEq(_fCompareEq) {}

   // fCanBeApplied(m, se).
   bool canBeApplied(const XES& se) override { return fCanBeApplied(m, se); }

   // Applies fApply and returns the reverse move; this move keeps its data.
   uptr<BaseMove> apply(XES& se) override {
      const M r = fApply(m, se);
      return std::make_unique<FMove>(r, fApply, fCanBeApplied, fCompareEq);
   }

   // fCompareEq(m, move).
   bool operator==(const BaseMove& move) const override { return fCompareEq(m, move); }

   bool operator!=(const BaseMove& move) const { return !(*this == move); }

private:
   // Freed blocks of this thread, linked through their first word; returned to the heap when
   // the thread ends.
   struct Recycled {
      static constexpr int capacity = recycledMoves;
      void* head = nullptr;
      int count = 0;
      ~Recycled() {
         while (head != nullptr) {
            void* next = *static_cast<void**>(head);
            ::operator delete(head);
            head = next;
         }
         count = capacity;  // a move freed later still goes back to the heap
      }
   };
   static inline thread_local Recycled recycled;

public:
   static std::string idComponent() { return identity(Component::idComponent(), ":FMove"); }
   std::string id() const override { return idComponent(); }

   // A search makes and frees two moves every iteration; freed moves are kept on a short list
   // of this thread and reused, so that making a move costs no trip to the heap.
   static void* operator new(std::size_t size) {
      if (size == sizeof(FMove) && recycled.head != nullptr) {
         void* block = recycled.head;
         recycled.head = *static_cast<void**>(block);
         --recycled.count;
         return block;
      }
      return ::operator new(size);
   }

   static void operator delete(void* block, std::size_t size) {
      if (size == sizeof(FMove) && recycled.count < Recycled::capacity) {
         *static_cast<void**>(block) = recycled.head;
         recycled.head = block;
         ++recycled.count;
         return;
      }
      ::operator delete(block);
   }

   // Writes the data, and nothing else, as one line.
   void print() const override { std::cout << m << std::endl; }
};

}  // namespace kestrel
