/*
 * Builds, checks and resets Windows access lists, with the process token's user as the measure of
 * who "this user" is. PrivateAccess makes the descriptor that CreatePrivateDirectory hands to the
 * system, and the two checks compare a folder's owner and entries with the same user.
 * InheritFolderAccess has a path form and a handle form, which wrap their system calls as a get
 * and a set function and share one sequence of steps. The checks answer false when the system
 * cannot be asked, so a failure never passes as ownership or privacy.
 */
#include "platform/win32/access_lists.h"

#include <aclapi.h>

#include <functional>

#include "platform/win32/unique_handle.h"

namespace pagelark::win32 {

namespace {

// The token user's security identifier, in a buffer the caller keeps.
std::unique_ptr<BYTE[]> CurrentUser() {
  // The first size query passes no buffer and is expected to fail; it serves only to learn the
  // size. The second fills the buffer with a TOKEN_USER followed by the identifier it points to.
  UniqueHandle token;
  HANDLE raw = nullptr;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &raw)) return nullptr;
  token.Reset(raw);
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  if (size == 0) return nullptr;
  auto buffer = std::make_unique<BYTE[]>(size);
  if (!::GetTokenInformation(token.get(), TokenUser, buffer.get(), size, &size)) return nullptr;
  return buffer;
}

// The result points into the buffer, so it is valid only while the buffer lives, and the buffer
// must not be null.
PSID UserSid(const std::unique_ptr<BYTE[]>& token_user) {
  return reinterpret_cast<TOKEN_USER*>(token_user.get())->User.Sid;
}

bool IsLocalSystem(PSID sid) {
  BYTE system[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof system;
  // If the system account's identifier cannot be made, the answer is false, which makes the
  // privacy check stricter rather than looser.
  return ::CreateWellKnownSid(WinLocalSystemSid, nullptr, system, &size) && ::EqualSid(sid, system);
}

// The list's get and set calls, by name or through a handle.
using GetList = std::function<bool(PACL*, PSECURITY_DESCRIPTOR*)>;
using SetList = std::function<bool(SECURITY_INFORMATION, PACL)>;

// Setting an empty, unprotected list drops the file's own entries and makes the system add the
// folder's inheritable ones. Reading the list back shows whether any came: with zero entries
// nobody would have access, so the old list is put back. That list lies inside kept_descriptor,
// which is therefore freed last.
void InheritFolderAccess(const GetList& get, const SetList& set) {
  PACL kept = nullptr;
  PSECURITY_DESCRIPTOR kept_descriptor = nullptr;
  if (!get(&kept, &kept_descriptor)) return;
  ACL empty;
  ::InitializeAcl(&empty, sizeof empty, ACL_REVISION);
  if (set(DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION, &empty)) {
    PACL now = nullptr;
    PSECURITY_DESCRIPTOR now_descriptor = nullptr;
    if (get(&now, &now_descriptor)) {
      // A null list is not an empty one: it grants everyone access, and is not taken as a sign
      // that nothing was inherited.
      if (now != nullptr && now->AceCount == 0) {
        // Protected, so that the entries it had are kept as they are.
        set(DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, kept);
      }
      ::LocalFree(now_descriptor);
    }
  }
  ::LocalFree(kept_descriptor);
}

}  // namespace

std::unique_ptr<PrivateAccess> PrivateAccess::ForCurrentUser() {
  std::unique_ptr<PrivateAccess> access(new PrivateAccess());
  access->user_ = CurrentUser();
  if (access->user_ == nullptr) return nullptr;
  EXPLICIT_ACCESSW entry = {};
  entry.grfAccessPermissions = GENERIC_ALL;
  // With no old list to merge into, the new list holds this one entry and nothing else.
  entry.grfAccessMode = SET_ACCESS;
  entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_USER;
  // With TRUSTEE_IS_SID the name field carries a pointer to the identifier, not text.
  entry.Trustee.ptstrName = reinterpret_cast<LPWSTR>(UserSid(access->user_));
  if (const DWORD error = ::SetEntriesInAclW(1, &entry, nullptr, &access->list_);
      error != ERROR_SUCCESS) {
    ::SetLastError(error);
    return nullptr;
  }
  // The descriptor stores pointers to the list and the user's identifier rather than copies, so it
  // can be used only while this object lives. Protecting the list keeps the parent folder's
  // inheritable entries out.
  SECURITY_DESCRIPTOR& descriptor = access->descriptor_;
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, access->list_, FALSE);
  // This user as the owner, also where the token's default owner is a
  // group (an elevated administrator's): the owner checks ask for the user.
  ::SetSecurityDescriptorOwner(&descriptor, UserSid(access->user_), FALSE);
  ::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
  return access;
}

PrivateAccess::~PrivateAccess() {
  // SetEntriesInAclW allocates the list with LocalAlloc; it is still null when creation failed
  // earlier.
  if (list_ != nullptr) ::LocalFree(list_);
}

// The list is given at creation, so the folder never exists with a wider one. A folder already
// there is an error and keeps its own list.
DWORD CreatePrivateDirectory(const std::wstring& path) {
  const std::unique_ptr<PrivateAccess> access = PrivateAccess::ForCurrentUser();
  if (access == nullptr) return ::GetLastError();
  SECURITY_ATTRIBUTES attributes = {sizeof attributes, access->descriptor(), FALSE};
  return ::CreateDirectoryW(path.c_str(), &attributes) ? 0 : ::GetLastError();
}

bool OwnedByCurrentUser(const std::wstring& path) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<BYTE[]> user = CurrentUser();
  // The owner points into the descriptor, so the comparison has to come before the descriptor is
  // freed.
  const bool same = user != nullptr && owner != nullptr && ::EqualSid(owner, UserSid(user));
  ::LocalFree(descriptor);
  return same;
}

bool IsPrivateToCurrentUser(HANDLE folder) {
  PSID owner = nullptr;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(folder, SE_FILE_OBJECT,
                        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                        &list, nullptr, &descriptor) != ERROR_SUCCESS) {
    return false;
  }
  const std::unique_ptr<BYTE[]> user = CurrentUser();
  // No list at all lets everyone in.
  bool closed =
      user != nullptr && owner != nullptr && list != nullptr && ::EqualSid(owner, UserSid(user));
  // Stops at the first entry that opens the folder to someone else. A list denying Everyone and
  // allowing this user passes; one more entry allowing Everyone fails it. An empty list passes, as
  // it lets nobody in. Entry flags are not looked at, so an entry meant only for what is made
  // inside counts as well.
  for (DWORD index = 0; closed && index < list->AceCount; ++index) {
    void* entry = nullptr;
    if (!::GetAce(list, index, &entry)) {
      closed = false;
      break;
    }
    const BYTE type = static_cast<ACE_HEADER*>(entry)->AceType;
    if (type == ACCESS_DENIED_ACE_TYPE) continue;  // takes access away
    if (type != ACCESS_ALLOWED_ACE_TYPE) {
      closed = false;  // an entry of a kind not looked into here
      break;
    }
    PSID who = &static_cast<ACCESS_ALLOWED_ACE*>(entry)->SidStart;
    closed = ::EqualSid(who, UserSid(user)) || IsLocalSystem(who);
  }
  ::LocalFree(descriptor);
  return closed;
}

void InheritFolderAccess(const std::wstring& path) {
  std::wstring name = path;  // the set call takes a mutable name
  InheritFolderAccess(
      [&](PACL* list, PSECURITY_DESCRIPTOR* descriptor) {
        return ::GetNamedSecurityInfoW(name.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION,
                                       nullptr, nullptr, list, nullptr,
                                       descriptor) == ERROR_SUCCESS;
      },
      [&](SECURITY_INFORMATION what, PACL list) {
        return ::SetNamedSecurityInfoW(name.data(), SE_FILE_OBJECT, what, nullptr, nullptr, list,
                                       nullptr) == ERROR_SUCCESS;
      });
}

void InheritFolderAccess(HANDLE file) {
  InheritFolderAccess(
      [&](PACL* list, PSECURITY_DESCRIPTOR* descriptor) {
        return ::GetSecurityInfo(file, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                 list, nullptr, descriptor) == ERROR_SUCCESS;
      },
      [&](SECURITY_INFORMATION what, PACL list) {
        return ::SetSecurityInfo(file, SE_FILE_OBJECT, what, nullptr, nullptr, list, nullptr) ==
               ERROR_SUCCESS;
      });
}

}  // namespace pagelark::win32
