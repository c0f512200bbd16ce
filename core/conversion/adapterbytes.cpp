#include "core/conversion/adapterbytes.h"

// The adapter's file, taken in whole by the assembler at build time: no
// resource system, and the same on every system the compiler targets.
#if defined(_WIN32)
#define CLIPVANE_READ_ONLY_SECTION ".section .rdata,\"dr\"\n"
// The PE assembler has no section stack: back to the code by name.
#define CLIPVANE_PREVIOUS_SECTION ".text\n"
#else
#define CLIPVANE_READ_ONLY_SECTION ".section .rodata\n"
#define CLIPVANE_PREVIOUS_SECTION ".previous\n"
#endif

// NOLINTBEGIN(hicpp-no-assembler)
asm(CLIPVANE_READ_ONLY_SECTION ".balign 16\n"
                               "clipvane_adapter_begin:\n"
                               ".incbin \"" CLIPVANE_ADAPTER_FILE "\"\n"
                               "clipvane_adapter_end:\n" CLIPVANE_PREVIOUS_SECTION);
// NOLINTEND(hicpp-no-assembler)

extern const char kAdapterBegin[] asm("clipvane_adapter_begin");
extern const char kAdapterEnd[] asm("clipvane_adapter_end");

namespace clipvane {

std::string_view AdapterBytes()
{
    return {kAdapterBegin, static_cast<std::size_t>(kAdapterEnd - kAdapterBegin)};
}

} // namespace clipvane
