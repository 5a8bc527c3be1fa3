#pragma once

namespace casabel::crash {

// Where an application keeps the user's crash-report consent and the number of reports it has
// seen; the application owns the object.
class ICrashReportSettings {
public:
    virtual ~ICrashReportSettings() = default;
    virtual bool uploadsEnabled() const = 0;
    virtual void setUploadsEnabled(bool enabled) = 0;
    virtual int lastReportCount() const = 0;
    virtual void setLastReportCount(int count) = 0;
    virtual bool hasLastReportCount() const = 0;
};

}  // namespace casabel::crash
