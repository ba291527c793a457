# SPDX-License-Identifier: MIT
# Doxygen's input filter: the headers' plain comments as documentation. A line of // comment
# after the #pragma once documents what follows it; a // comment at the end of a declaration's
# line documents that declaration. The file's opening lines, and comments inside function
# bodies (indented past the declarations' depth), are left as they are.
/^#pragma once/ { body = 1; print; next }
body && /^[ \t]*\/\/[^\/!]/ && !/^[ \t]{7,}\/\// { sub(/\/\//, "///"); print; next }
body && /[;{,)][ \t]*\/\/[^\/!<]/ && !/^[ \t]*\/\// { sub(/[ \t]*\/\/[ \t]*/, " ///< "); print; next }
{ print }
