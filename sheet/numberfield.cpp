/*
 * Implements a field's number rules on top of its text accessors: reading parses the text and
 * writing renders it. Typed input is checked, put in place of the old text and then left, with a
 * clamp if leaving reports a value outside the limits.
 */
#include "sheet/numberfield.h"

#include "base/errors.h"

namespace sheet {

NumberField::NumberField(const FieldDef& def)
    : m_def(&def), m_minValue(def.minValue), m_maxValue(def.maxValue)
{
}

long double NumberField::value() const
{
    return parseNumberText(fieldText(), numberFormat());
}

void NumberField::setValue(long double value)
{
    setFieldText(renderNumber(value));
}

void NumberField::setMinValue(long double value)
{
    if (value != m_minValue && value <= m_maxValue)
        m_minValue = value;
}

void NumberField::setMaxValue(long double value)
{
    if (value != m_maxValue && value >= m_minValue)
        m_maxValue = value;
}

bool NumberField::leave()
{
    const long double v = value();
    setValue(v);
    if (!hasLimits())
        return false;
    // Read again because rendering has rounded: with a maximum of 20, a typed 20.4 now shows 20
    // and is within the limits.
    const long double shown = value();
    return shown < m_minValue || shown > m_maxValue;
}

void clampToLimits(NumberField& field)
{
    if (field.value() < field.minValue())
        field.setValue(field.minValue());
    if (field.value() > field.maxValue())
        field.setValue(field.maxValue());
}

namespace {

// Passing the check does not make the text a number: "5-" is put into the field, then leave()
// throws. Empty input reads as 0, so limits of 1 to 23 turn it into 1.
bool typeWithin(NumberField& field, std::string_view typed, int maxLength)
{
    if (!isTypable(typed, maxLength, field.readOnly(), field.numberFormat()))
        return false;
    const TypingResult r = typeInto({}, 0, 0, typed, maxLength, false, field.numberFormat());
    field.setFieldText(r.text);
    if (field.leave())
        clampToLimits(field);
    return true;
}

} // namespace

bool typeAndLeave(NumberField& field, std::string_view typed)
{
    return typeWithin(field, typed, field.maxLength());
}

bool enterAndLeave(NumberField& field, std::string_view typed)
{
    return typeWithin(field, typed, kAnyLength);
}

NumberField& Sheet::field(StatCode code, int slot)
{
    const auto index = fieldIndex(code, slot);
    if (!index)
        throw base::RangeError();
    return field(*index);
}

NumberField* Sheet::find(std::string_view name)
{
    const auto index = fieldIndex(name);
    return index ? &field(*index) : nullptr;
}

} // namespace sheet
