#include "game/texts.h"

namespace game::texts {

std::string LossMessage(int32_t secretNumber) {
    return "9 Versuche - was soll das !\rMeine Zahl war die " + std::to_string(secretNumber) + " !";
}

} // namespace game::texts
