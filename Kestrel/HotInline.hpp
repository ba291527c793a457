// SPDX-License-Identifier: MIT
// KESTREL_HOT_INLINE, for the few functions of a search's inner loop that must be inlined into
// it: a member called once per move whose call costs as much as its body.
#pragma once

#if defined(__GNUC__)
#define KESTREL_HOT_INLINE [[gnu::always_inline]] inline
#else
#define KESTREL_HOT_INLINE inline
#endif
