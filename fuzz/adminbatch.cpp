#include "helper/adminbatch.h"

#include "harness.h"

using namespace brisolo;
using helper::AdminItem;

// Input: an argument of the privileged helper's command line, as anyone may pass it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view argument = fuzz::view(data, size);
    const helper::DecodedItem decoded = helper::decodeItem(argument);
    fuzz::require(decoded.item.has_value() == decoded.refusal.empty(),
                  "a step is either taken or refused with a reason");
    if (decoded.item) {
        fuzz::require(argument.size() <= helper::kMaxArgument, "no argument beyond the bound");
        if (decoded.item->kind == AdminItem::Kind::terminate)
            fuzz::require(decoded.item->process.pid >= 2, "no kill of init or a process group");
        const helper::DecodedItem again = helper::decodeItem(helper::encodeItem(*decoded.item));
        fuzz::require(again.item == decoded.item, "a step encoded again reads the same");
    }

    const std::string shown = helper::printable(argument, 64);
    for (size_t i = 0; i < shown.size(); ++i) {
        const auto c = static_cast<unsigned char>(shown[i]);
        const bool ellipsis = shown.compare(i, std::string::npos, "…") == 0;
        fuzz::require(ellipsis || (c >= 0x20 && c < 0x7f && c != '"' && c != '\''),
                      "a message shows printable ASCII only");
        if (ellipsis) break;
    }
    fuzz::require(shown.size() <= 64 * 4 + 3, "a message is cut after its limit");
    return 0;
}
