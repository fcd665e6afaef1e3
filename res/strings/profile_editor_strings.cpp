/*
 * Supplies one block of the string table, which FindStringResource searches by id. A new row has
 * to go in at its sorted place, because the lookup is a binary search and a row out of order can
 * hide itself or its neighbours. Only the ids need to differ: 771 and 781 share the text "Edit".
 * Id 1501 also names a row of the tray menu, which is a separate table, so the two do not clash.
 */
#include "res/string_rows.h"

namespace qvn {
namespace {

// The address book, the property-grid items, the algorithm-order dialog, the profile and port-mapping editors. Sorted by id.
constexpr StringRow kRows[] = {
    {502, u"Failed to create or write to file!\n\nPlease check available storage space  \nand disk access permissions."},
    {503, u"Reset to defaults?"},
    {770, u"New"},
    {771, u"Edit"},
    {772, u"Rename"},
    {773, u"Clone"},
    {774, u"Delete"},
    {775, u"New Folder"},
    {776, u"Refresh"},
    {780, u"Add"},
    {781, u"Edit"},
    {782, u"Remove Selected Entry"},
    {783, u"Remove All"},
    {1501, u"Start"},
    {5021, u"(Not Used)"},
    {5022, u"<none>"},
    {5024, u"*Built-In"},
    {5310, u"SSH"},
    {5311, u"Port Number (default: 22)"},
    {5331, u"User Auth. Methods"},
    {5332, u"Encryption(Priv/Pub) Key File"},
    {5333, u"For 'publickey' method"},
    {5334, u"For 'hostbased' method"},
    {5335, u"Ciphers"},
    {5336, u"MAC Algorithms"},
    {5337, u"Key Exchange Methods"},
    {5338, u"Host Key Types"},
    {5339, u"Compression Methods"},
    {5700, u"Auto Login"},
    {5701, u"Enable"},
    {5702, u"User ID"},
    {5704, u"Send"},
    {5705, u"Password"},
    {5707, u"Send"},
    {6081, u"Idle Time (sec.)"},
    {6083, u"Enable"},
    {6085, u"Options"},
    {6088, u"Keep connection alive with MSG_IGNORE"},
    {6625, u"Destination Host"},
    {6630, u"Type"},
    {6631, u"Local Port"},
    {6633, u"Address"},
    {6634, u"Port"},
    {7010, u"Local Access Point"},
    {7011, u"Bind IP Address"},
    {7020, u"Options"},
    {7021, u"Use server preset ports"},
    {7030, u"Port Mapping"},
    {7050, u"Remote Access Gateway"},
    {7051, u"Address"},
};

}  // namespace

// The included header declares this name extern; without that, a namespace-level const would stay
// private to this file and string_table.cpp could not link to it.
const StringBlock kProfileEditorStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
