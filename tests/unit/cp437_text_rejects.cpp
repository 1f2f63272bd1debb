// Must not compile: the euro sign is not in code page 437.
#include "drawing/cp437_text.h"

constexpr std::string_view price = "1 €"_cp437;
