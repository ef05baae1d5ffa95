/*
 * Maps ADO error numbers to their standard texts and throws them as AutomationError, carrying the
 * number, source and description. Provider errors are thrown the same way, with the provider's own
 * number, source and message.
 */
#include "platform/ado/ado_error.h"

#include "platform/automation/error.h"

namespace qd::ado {

// Only the listed numbers have their own texts. Any other number, ProviderFailure included, gets
// "Unspecified error".
std::string adoErrorText(int32_t number) {
  switch (number) {
    case adoerr::WrongArguments:
      return "Arguments are of the wrong type, are out of acceptable range, or are in conflict with one another.";
    case adoerr::NoCurrentRecord:
      return "Either BOF or EOF is True, or the current record has been deleted. Requested operation requires "
             "a current record.";
    case adoerr::ItemNotFound:
      return "Item cannot be found in the collection corresponding to the requested name or ordinal.";
    case adoerr::NotAllowedInContext: return "Operation is not allowed in this context.";
    case adoerr::NotUpdatable:
      return "Current Recordset does not support updating. This may be a limitation of the provider, or of the "
             "selected locktype.";
    case adoerr::AlreadyInCollection: return "Cannot append, object already in collection.";
    case adoerr::ObjectClosed: return "Operation is not allowed when the object is closed.";
    case adoerr::ObjectOpen: return "Operation is not allowed when the object is open.";
    case adoerr::ConnectionNotUsable:
      return "The connection cannot be used to perform this operation. It is either closed or invalid in this "
             "context.";
    case adoerr::WrongValueType: return "Application uses a value of the wrong type for the current operation.";
    case adoerr::FileAlreadyExists: return "File already exists.";
    case adoerr::FileNotFound: return "File not found.";
    default: return "Unspecified error";
  }
}

// The standard text is looked up and passed to the three-argument overload. Example:
// raiseAdo(3704, "ADODB.Recordset") throws with "Operation is not allowed when the object is
// closed."
void raiseAdo(int32_t number, const std::string& source) { raiseAdo(number, source, adoErrorText(number)); }

void raiseAdo(int32_t number, const std::string& source, const std::string& description) {
  ErrorInfo info;
  info.number = number;
  info.source = source;
  info.description = description;
  throw AutomationError(std::move(info));
}

// The provider's number is cast to int32_t, and its source and what() text are passed through as
// they are.
void raiseProvider(const ProviderError& e) { raiseAdo(static_cast<int32_t>(e.number()), e.source(), e.what()); }

}  // namespace qd::ado
