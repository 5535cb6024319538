#!/usr/bin/env bash
# Fails if a name the engine no longer uses comes back into the code or the content: the
# engine has its own words for its objects, handlers, physics and UI (README, "The engine's
# vocabulary"). Run from ctest with the source folder as the argument.
set -eu
root=${1:-$(dirname "$0")/..}
cd "$root"
dirs=(engine packages game app content)
# Names that are never right, as whole words.
words='GameObject|gameObject|SetActive|activeSelf|activeInHierarchy|isActiveAndEnabled|CompareTag'
words+='|GetComponent|GetComponents|GetComponentInChildren|GetComponentsInChildren|GetComponentInParent|AddComponent'
words+='|CancelInvoke|IsInvoking|Instantiate|DontDestroyOnLoad|FindObjectOfType|FindObjectsOfType|FindWithTag'
words+='|FindGameObjectsWithTag|LoadSceneAsync|AsyncOperation|allowSceneActivation|Awake|OnEnable|OnDisable|FixedUpdate'
words+='|LateUpdate|OnDestroy|OnTriggerEnter|OnTriggerStay|OnTriggerExit|OnCollisionEnter|Rigidbody|RigidbodyConstraints'
words+='|BoxCollider|SphereCollider|CapsuleCollider|MeshCollider|RaycastHit|RaycastAll|SphereCast|AddExplosionForce'
words+='|WheelCollider|motorTorque|steerAngle|GetBoneTransform|PlayOneShot|AudioListener|MeshRenderer|RenderSettings'
words+='|PlayerPrefs|referenceResolution|matchWidthOrHeight|anchorMin|anchorMax|anchoredPosition|sizeDelta'
words+='|raycastTarget|fillAmount|playOnAwake'
# Common words that are old names only in these code forms.
forms='(void|bool) (Start|Update)\(\)|(Start|Update)\(\) (override|final)|::(Start|Update)\(\)|[.>]Invoke\("'
forms+='|\b(Screen|Application|Time)::|\bclass (Screen|Application)\b|"constraints"'
found=$(grep -rnwE "$words" "${dirs[@]}" || true)
found+=$(grep -rnE "$forms" "${dirs[@]}" | grep -v 'Game::Start()\|bool Start();' || true)
if [ -n "$found" ]; then
  echo "old engine names are back (use the engine's own words; see the README):"
  echo "$found" | head -50
  exit 1
fi
echo "no old engine name in ${dirs[*]}"
