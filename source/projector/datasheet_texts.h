// Text helpers of the projector's datasheet and explanation texts: bounded printf formatting in the
// C locale whatever the process locale, cuts that end on a UTF-8 boundary, the dash for a missing
// value, the lumen pair, the stack-limit sentence and reading stored numbers that may not be finite.
//
// Other parts of the projector know some of these helpers by other names: ResetDatasheetLines is
// ResetDatasheetTexts, TextOrDash is DatasheetText, LumensPairText is LumenPairText and
// FormatOneValue is FormatNumberText.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "cinema/cinema.h"
#include "optics/projector_stacking.h"
#include "projector/projector_params.h"

namespace cinema {

// The 24 datasheet text parameters in the order they are written.
inline constexpr std::array<Int32, 24> kDatasheetTextIds{
    PROJECTOR_DS_BRAND,     PROJECTOR_DS_MODEL,          PROJECTOR_DS_REF,           PROJECTOR_DS_CHIP,
    PROJECTOR_DS_LAMP,      PROJECTOR_DS_RESOLUTION,     PROJECTOR_DS_ASPECT,        PROJECTOR_DS_XPR,
    PROJECTOR_DS_CHIP_SIZE, PROJECTOR_DS_REFRESH,        PROJECTOR_DS_CONTRAST,      PROJECTOR_DS_LUMENS_NORMAL,
    PROJECTOR_DS_LUMENS_ECO, PROJECTOR_DS_SIZE,          PROJECTOR_DS_WEIGHT,        PROJECTOR_DS_CHASSIS_COLOUR,
    PROJECTOR_DS_LENS_MOUNTING, PROJECTOR_DS_POWER,      PROJECTOR_DS_INCLINATION,   PROJECTOR_DS_STACK_MAX,
    PROJECTOR_DS_LENS_REF,  PROJECTOR_DS_LENS_LABEL,     PROJECTOR_DS_LENS_TYPE,     PROJECTOR_DS_LENS_APERTURE};

// The text printf would make of the format and arguments in the C locale, cut to at most
// bufferSize - 1 bytes (a buffer of bufferSize with its terminator) on a UTF-8 character boundary.
// Any thread.
std::string FormatBounded(std::size_t bufferSize, const char* format, ...) __attribute__((format(printf, 2, 3)));

// printf's "%.<decimals>f" (with plusSign "%+.<decimals>f") of the value in the C locale, made
// without printf; uncut. Decimals are clamped to 0..17. Any thread.
std::string FormatFixed(Float value, int decimals, Bool plusSign = false);

// The text cut to at most maxBytes bytes without splitting a UTF-8 sequence.
std::string CutUtf8(const std::string& text, std::size_t maxBytes);
// The same for a temporary text, cut in place without a copy.
std::string CutUtf8(std::string&& text, std::size_t maxBytes);

// A catalogue text as shown: the text itself, or "-" when it is empty.
std::string DashIfEmpty(const std::string& text);
String DatasheetText(const std::string& text);

// Two lumen values as "%.0f / %.0f lm"; a value below 0 (the catalogue lacks it) prints "-" in its
// place; "-" alone when both are 0 or below.
std::string LumenPairLine(Float first, Float second);
String LumenPairText(Float first, Float second);

// The stack-limit sentence of a stacking record, beginning with a blank.
std::string StackLimitLine(const vellum_core::StackInfo& stack);
String StackLimitSentence(const vellum_core::StackInfo& stack);

// One number through a printf format, whole and in the C locale (vellum_core::FormatInCLocale), as a
// host string.
String FormatNumberText(const char* format, Float value);

// Writes "-" into each of the 24 datasheet text parameters. Nothing without a data container.
void ResetDatasheetTexts(BaseObject* object);

// The stored value of a parameter, or null when absent; like BaseContainer::GetData, but found
// through the position the id had last time on this thread (projectors keep their parameters in one
// order, so the derived pass's many reads do not search the whole container). The position is
// checked against the id before it is used. Valid until the container changes.
const GeData* FindStoredParameter(const BaseContainer& data, Int32 id);

// Sets a parameter as BaseContainer::SetData does: an existing value is replaced where it is (found
// as FindStoredParameter finds it, without searching the container again), a new one is appended.
void WriteParameter(BaseContainer& data, Int32 id, GeData&& value);

// An Int32, Bool or Float parameter exactly as BaseContainer's getters read it (the stored value
// converted, or `def` when absent), found through FindStoredParameter.
Int32 ReadInt32(const BaseContainer& data, Int32 id, Int32 def = 0);
Bool ReadBool(const BaseContainer& data, Int32 id, Bool def = false);
Float ReadFloat(const BaseContainer& data, Int32 id, Float def = 0);

// The payload of a stored custom value of the type, as BaseContainer::GetCustomDataType gives it.
CustomDataType* StoredCustomData(const BaseContainer& data, Int32 id, Int32 typeId);

// A stored or catalogue number that is not finite reads as absent: `absent` is returned instead.
Float FiniteOr(Float value, Float absent);
// A Float parameter; `absent` when it is missing or not finite.
Float ReadFiniteFloat(const BaseContainer& data, Int32 id, Float absent = 0);

// The host string of a UTF-8 text, exactly as String(utf8) decodes it (ASCII without decoding).
String HostText(const std::string& utf8);

// Stores a text parameter only when it differs from what is stored, so a pass that changes nothing
// rewrites nothing; the stored text is compared without decoding a new one. True when it wrote.
Bool StoreText(BaseContainer& data, Int32 id, const std::string& utf8);

}  // namespace cinema
