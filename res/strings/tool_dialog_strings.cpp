/*
 * Holds another block of texts for FindStringResource, as constant data with no code to run.
 * Blocks are searched in a fixed order and the first hit wins; this block comes last, so an id
 * repeated from another block would be hidden here.
 */
#include "res/string_rows.h"

namespace qvn {
namespace {

// The Login Agent, Options, Known hosts dialogs and the About box. Sorted by id.
constexpr StringRow kRows[] = {
    {510, u"Paired private key file not found."},
    {511, u"Paired public key file not found."},
    {512, u"Failed to load file. It's corrupted or in incompatible format."},
    {1510, u"Login Agent"},
    {1702, u"Add Private/Public Key"},
    {1703, u"Remove Selected Entry"},
    {1704, u"Remove All"},
    {5350, u"Cryptographic Engine"},
    {5351, u"Random Number Generator"},
    {5352, u"AES Cipher"},
    {5353, u"SHA1 Hash Calculator"},
    {5354, u"Silently fallback to built-in engine"},
    {5390, u"Proxy Server"},
    {5391, u"Type"},
    {5392, u"Address"},
    {5393, u"Port"},
    {5394, u"User Name"},
    {5395, u"Password"},
    {5396, u"Direct Connection Addresses"},
    {7100, u"Application"},
    {7101, u"Home Data Folder Path"},
};

}  // namespace

// The row count comes from the array itself, so added rows are counted without a further edit.
const StringBlock kToolDialogStrings = {kRows, sizeof(kRows) / sizeof(kRows[0])};

}  // namespace qvn
