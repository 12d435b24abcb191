#pragma once
// Every text the card commands answer with, in one place. The cashier sees these as they stand.

namespace host::card_reader::messages {

inline constexpr const char* kBusy = "کارتخوان مشغول پرداخت دیگری است؛ صبر کنید.";
inline constexpr const char* kBridgeMissing =
    "برنامهٔ اتصال کارتخوان (pos-bridge) کنار برنامه پیدا نشد؛ برنامه را دوباره نصب کنید.";
// Followed by the system's error text.
inline constexpr const char* kStartFailed = "برنامهٔ اتصال کارتخوان اجرا نشد: ";
inline constexpr const char* kWriteFailed = "ارسال درخواست به برنامهٔ کارتخوان ناموفق بود: ";
inline constexpr const char* kTimedOut = "زمان انتظار تمام شد";
inline constexpr const char* kInvalidReply = "پاسخ نامعتبر از برنامهٔ کارتخوان";
// A payment request the host cannot hand to the bridge program (not an object).
inline constexpr const char* kInvalidRequest = "درخواست پرداخت کارتی نامعتبر است؛ مبلغی از کارت کسر نشد.";
// Around a failure after which the terminal may have charged the card.
inline constexpr const char* kUncertainBefore = "پاسخ کارتخوان دریافت نشد (";
inline constexpr const char* kUncertainAfter =
    ")؛ پیش از هر تلاش دوباره، آخرین تراکنش را روی خود کارتخوان بررسی کنید.";
inline constexpr const char* kUnexpectedFailure = "خطای پیش‌بینی‌نشده در اجرای برنامهٔ کارتخوان";

}  // namespace host::card_reader::messages
