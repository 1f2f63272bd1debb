/*
 * Builds the text, line by line, that the notice and instruction screens should show. Each builder
 * ends with the shared prompt followed by whatever entry the test has typed. The notice's personal
 * lines come from notice_texts, the same object the drawing code uses, so they cannot drift apart.
 * Fixed lines with accented letters pass through the _cp437 literal.
 */
#include "tests/support/expected_information_screens.h"

#include <string_view>

#include "drawing/cp437_text.h"
#include "drawing/information_screens.h"

namespace {

const std::string prompt = "pressez <RETURN> pour continuer";

// indented(16, "IBAN : ") gives 16 spaces followed by the text.
std::string indented(int spaces, std::string_view text) {
    return std::string(spaces, ' ').append(text);
}

}  // namespace

// The notice from row 1, then the prompt followed by `entry`.
std::vector<std::string> expected_notice(const std::string& entry) {
    // A reference, not a copy, to the texts the drawing code shows.
    const NoticeTexts& own = notice_texts;
    return {
        std::string(own.title),
        std::string(own.terms),
        indented(16, own.maker_name),
        indented(16, own.organisation),
        indented(16, own.web_address),
        indented(16, own.email_address),
        "",
        "",
        std::string("Si vous êtes content de ce programme, merci de nous le faire savoir,"_cp437),
        "notamment en versant 1 EURO",
        "         soit par virement bancaire au compte",
        indented(16, own.account_number),
        indented(20, own.payee_name),
        indented(20, own.payee_street),
        indented(20, own.payee_town),
        indented(16, "IBAN : ").append(own.iban),
        indented(16, "BIC code : ").append(own.bic),
        "",
        std::string("         soit par mandat postal, chèque, lettre... à la même adresse"_cp437),
        "",
        "",
        prompt + entry,
    };
}

// The instructions from row 1, then the prompt followed by `entry`.
std::vector<std::string> expected_instructions(const std::string& entry) {
    // The entry is appended to the last line only, so a test passes "" to match the screen before
    // any key is typed.
    return {
        "MODE D'EMPLOI",
        "",
        "Les touches de direction <\x18\x19\x1a\x1b" + std::string("> déplacent le crayon"_cp437),
        std::string("La barre d'espacement lève et abaisse le crayon (y penser quand rien ne va "
                    "plus)"_cp437),
        "",
        "",
        "Pour changer de couleur, utilisez les touches",
        "n    noir",
        "b    bleu",
        "v    vert",
        "c    cyan",
        "r    rouge",
        "m    mauve",
        "j    jaune",
        "w    blanc",
        "",
        std::string("La touche <Delete> efface tout l'écran"_cp437),
        "La touche <ESC> permet de quitter le jeu",
        "",
        prompt + entry,
    };
}
