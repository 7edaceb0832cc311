#pragma once

#include <QIcon>

#include <map>

class CKivCommandBars;

// The icon options of the command bars: faded icons (drawn pale until the pointer is over
// them) and large icons (28 x 24 in place of 16 x 16).
class CKivIconOptions
{
public:
    explicit CKivIconOptions(CKivCommandBars& bars);

    bool FadedIcons() const noexcept { return m_bFaded; }
    void SetFadedIcons(bool faded);
    bool LargeIcons() const;
    void SetLargeIcons(bool large);

private:
    CKivCommandBars& m_bars;
    std::map<int, QIcon> m_original;
    bool m_bFaded = false;
};
