// Sharing a text on Android: an ACTION_SEND intent of type text/plain with the subject and
// the text as extras, started from the activity SDL runs in, which opens the share sheet.
#ifdef __ANDROID__

#include "engine/platform/ShareAndroid.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_system.h>
#include <jni.h>

#include <string>

#include "engine/core/Log.h"

namespace engine::android {
namespace {

// Local references made here are released on every path out.
class LocalRef {
public:
    LocalRef(JNIEnv* env, jobject object) : env_(env), object_(object) {}
    ~LocalRef() {
        if (object_) env_->DeleteLocalRef(object_);
    }
    LocalRef(const LocalRef&) = delete;
    LocalRef& operator=(const LocalRef&) = delete;
    jobject get() const { return object_; }
    explicit operator bool() const { return object_ != nullptr; }

private:
    JNIEnv* env_;
    jobject object_;
};

// A pending Java exception means the call failed; it is cleared so the VM stays usable.
bool Failed(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    Log::Warning(std::string("share: ") + what + " failed");
    return true;
}

// Java strings are UTF-16. NewStringUTF expects "modified UTF-8", which differs from UTF-8
// for characters outside the basic plane (emoji), so the text is converted first.
jstring NewJavaString(JNIEnv* env, const std::string& utf8) {
    char* converted = SDL_iconv_string("UTF-16LE", "UTF-8", utf8.c_str(), utf8.size() + 1);
    if (!converted) return nullptr;
    const auto* units = reinterpret_cast<const jchar*>(converted);
    jsize length = 0;
    while (units[length] != 0) ++length;
    jstring s = env->NewString(units, length);
    SDL_free(converted);
    return s;
}

jobject StaticString(JNIEnv* env, jclass cls, const char* name) {
    jfieldID field = env->GetStaticFieldID(cls, name, "Ljava/lang/String;");
    if (!field || Failed(env, name)) return nullptr;
    jobject value = env->GetStaticObjectField(cls, field);
    if (Failed(env, name)) return nullptr;
    return value;
}

}  // namespace

bool ShareText(const std::string& subject, const std::string& text) {
    auto* env = static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
    if (!env) {
        Log::Warning("share: no Java environment");
        return false;
    }
    if (env->PushLocalFrame(16) != 0) {
        Failed(env, "PushLocalFrame");
        return false;
    }
    bool ok = false;
    do {
        LocalRef activity(env, static_cast<jobject>(SDL_AndroidGetActivity()));
        if (!activity) {
            Log::Warning("share: no current activity");
            break;
        }
        LocalRef intentClass(env, env->FindClass("android/content/Intent"));
        if (!intentClass || Failed(env, "FindClass android.content.Intent")) break;
        auto cls = static_cast<jclass>(intentClass.get());

        jmethodID init = env->GetMethodID(cls, "<init>", "()V");
        jmethodID setAction = env->GetMethodID(cls, "setAction", "(Ljava/lang/String;)Landroid/content/Intent;");
        jmethodID setType = env->GetMethodID(cls, "setType", "(Ljava/lang/String;)Landroid/content/Intent;");
        jmethodID putExtra =
            env->GetMethodID(cls, "putExtra", "(Ljava/lang/String;Ljava/lang/String;)Landroid/content/Intent;");
        if (!init || !setAction || !setType || !putExtra || Failed(env, "Intent methods")) break;

        LocalRef actionSend(env, StaticString(env, cls, "ACTION_SEND"));
        LocalRef extraSubject(env, StaticString(env, cls, "EXTRA_SUBJECT"));
        LocalRef extraText(env, StaticString(env, cls, "EXTRA_TEXT"));
        if (!actionSend || !extraSubject || !extraText) break;

        LocalRef type(env, env->NewStringUTF("text/plain"));
        LocalRef subjectValue(env, NewJavaString(env, subject));
        LocalRef textValue(env, NewJavaString(env, text));
        if (!type || !subjectValue || !textValue || Failed(env, "strings")) break;

        LocalRef intent(env, env->NewObject(cls, init));
        if (!intent || Failed(env, "new Intent")) break;
        // Each setter returns the intent itself (a new local reference to drop).
        LocalRef r1(env, env->CallObjectMethod(intent.get(), setAction, actionSend.get()));
        if (Failed(env, "setAction")) break;
        LocalRef r2(env, env->CallObjectMethod(intent.get(), setType, type.get()));
        if (Failed(env, "setType")) break;
        LocalRef r3(env, env->CallObjectMethod(intent.get(), putExtra, extraSubject.get(), subjectValue.get()));
        if (Failed(env, "putExtra subject")) break;
        LocalRef r4(env, env->CallObjectMethod(intent.get(), putExtra, extraText.get(), textValue.get()));
        if (Failed(env, "putExtra text")) break;

        LocalRef activityClass(env, env->GetObjectClass(activity.get()));
        jmethodID startActivity =
            env->GetMethodID(static_cast<jclass>(activityClass.get()), "startActivity", "(Landroid/content/Intent;)V");
        if (!startActivity || Failed(env, "startActivity lookup")) break;
        env->CallVoidMethod(activity.get(), startActivity, intent.get());
        if (Failed(env, "startActivity")) break;
        ok = true;
    } while (false);
    env->PopLocalFrame(nullptr);
    return ok;
}

}  // namespace engine::android

#endif  // __ANDROID__
