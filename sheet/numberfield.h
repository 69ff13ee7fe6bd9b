#pragma once
// What the savegame code needs of a sheet field, and the rules every field
// follows: the text is the value, the limits and how they are set, the check
// on leaving and the clamp of InvalidEntry.

#include "sheet/fieldtable.h"
#include "sheet/numbertext.h"

#include <string>

namespace sheet {

class NumberField {
public:
    explicit NumberField(const FieldDef& def);
    virtual ~NumberField() = default;
    NumberField(const NumberField&) = delete;
    NumberField& operator=(const NumberField&) = delete;

    const FieldDef& def() const { return *m_def; }

    // The text is the value: there is no separate stored number.
    virtual std::string fieldText() const = 0;
    virtual void setFieldText(const std::string& text) = 0;
    virtual NumberFormat numberFormat() const { return {}; }

    // Reads the number the text shows; throws base::ConversionError.
    long double value() const;
    // Renders the number into the text; no limit is tested.
    void setValue(long double value);

    long double minValue() const { return m_minValue; }
    long double maxValue() const { return m_maxValue; }
    // Taken only if different and not above MaxValue; otherwise nothing changes.
    void setMinValue(long double value);
    // Taken only if different and not below MinValue; otherwise nothing changes.
    void setMaxValue(long double value);
    bool hasLimits() const { return !(m_minValue == 0 && m_maxValue == 0); }

    int maxLength() const { return m_def->maxLength; }
    bool readOnly() const { return m_def->readOnly; }

    // Leaving the field: renders the text anew and tells whether the value lies
    // outside the limits, in which case the field raises its invalid-entry
    // event. A text that is not a number throws and stays as typed.
    bool leave();

private:
    const FieldDef* m_def;
    long double m_minValue;
    long double m_maxValue;
};

// InvalidEntry: the lower limit is tested first, then the upper one.
void clampToLimits(NumberField& field);

// What a user does who empties the field, types `typed` and leaves it:
// render, then the clamp when the value is out of range. Returns false (and
// changes nothing) when the text could not have been typed there.
bool typeAndLeave(NumberField& field, std::string_view typed);

// A value given whole, as on the command line: typeAndLeave without the
// field's length, so that a value with more digits than the field takes is
// one outside its limits, brought within them like any other. Characters the
// field refuses and read-only fields still return false.
bool enterAndLeave(NumberField& field, std::string_view typed);

// The fields by stat code and slot.
class Sheet {
public:
    virtual ~Sheet() = default;
    virtual NumberField& field(int index) = 0;

    // Throws base::RangeError for a combination that has no field.
    NumberField& field(StatCode code, int slot);
    NumberField* find(std::string_view name);
};

} // namespace sheet
