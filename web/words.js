// The page's words: German, as the game speaks, and English for a browser
// whose language is not German. One entry per thing the page says; an entry
// is a text or a function of what it names. A new view adds its entries
// here, in both languages, and shows them with velWords.say(name, ...).
//
// In the page, an element with data-words="name" gets the entry as its
// text, data-words-label="name" as its aria-label, data-words-html="name"
// as its markup (for the help's key table, which holds <kbd> and <b>; only
// this table's own texts are ever put there).
'use strict';
const velWords = (() => {
  const kWords = {
    loading: {de: 'Vel wird geladen …', en: 'Loading Vel …'},
    progress: {de: (got, of) => `${got} von ${of} MB`, en: (got, of) => `${got} of ${of} MB`},
    helpOpen: {de: 'Hilfe und Einstellungen', en: 'Help and settings'},
    fullScreen: {de: 'Vollbild', en: 'Full screen'},
    screen: {de: 'Das Spiel', en: 'The game'},
    pad: {de: 'Schwimmen', en: 'Swim'},
    sound: {de: 'Ton an oder aus', en: 'Sound on or off'},
    nameLabel: {de: 'Dein Name:', en: 'Your name:'},
    nameField: {de: 'Dein Name für die Bestenliste', en: 'Your name for the highscores'},
    helpIntro: {
      de: 'Ein kleines Unterwasserspiel: Bring die Eier des Clownfischs heim zur Anemone, ' +
        'vorbei an Fischen, Haien, Kraken und Krabben.',
      en: 'A small underwater arcade game: carry the clown fish\'s eggs home to the anemone, ' +
        'past fish, sharks, octopuses and crabs.',
    },
    keysStart: {
      de: '<td><kbd>Leertaste</kbd>, <b>Start</b>, Tippen aufs Titelbild</td><td>Spiel beginnen</td>',
      en: '<td><kbd>Space</kbd>, <b>Start</b>, a tap on the title</td><td>start a game</td>',
    },
    keysSwim: {
      de: '<td><kbd>Pfeiltasten</kbd>, das runde Feld</td><td>schwimmen</td>',
      en: '<td><kbd>arrow keys</kbd>, the round pad</td><td>swim</td>',
    },
    keysLevel: {
      de: '<td><kbd>&uarr;</kbd> / <kbd>&darr;</kbd> auf dem Titelbild</td><td>Startlevel wählen</td>',
      en: '<td><kbd>&uarr;</kbd> / <kbd>&darr;</kbd> on the title</td><td>choose the start level</td>',
    },
    keysName: {
      de: '<td>Buchstaben, <kbd>Enter</kbd></td><td>deinen Namen für die Bestenliste schreiben</td>',
      en: '<td>letters, <kbd>Enter</kbd></td><td>write your name for the highscores</td>',
    },
    keysSound: {
      de: '<td><kbd>F5</kbd>, <b>&#x266A;</b></td><td>Ton an oder aus</td>',
      en: '<td><kbd>F5</kbd>, <b>&#x266A;</b></td><td>sound on or off</td>',
    },
    keysFull: {
      de: '<td><kbd>Alt</kbd>+<kbd>Enter</kbd>, der Eckknopf</td><td>Vollbild</td>',
      en: '<td><kbd>Alt</kbd>+<kbd>Enter</kbd>, the corner button</td><td>full screen</td>',
    },
    keysEscape: {
      de: '<td><kbd>Esc</kbd></td><td>Hilfe oder Bestenliste schließen, Vollbild verlassen</td>',
      en: '<td><kbd>Esc</kbd></td><td>close the help or the table, leave full screen</td>',
    },
    keysGamepad: {
      de: '<td>ein Gamepad</td><td>Steuerkreuz oder linker Stick schwimmen, A = Leertaste, Start = Enter, ' +
        'Back = F5, Y = Bestenliste</td>',
      en: '<td>a gamepad</td><td>D-pad or left stick swim, A = Space, Start = Enter, Back = F5, ' +
        'Y = highscore table</td>',
    },
    helpPaused: {de: 'Das Spiel wartet, solange die Hilfe offen ist.',
      en: 'The game waits while the help is open.'},
    wholePixels: {de: 'Nur ganze Pixel (ein schärferes, manchmal kleineres Bild)',
      en: 'Whole pixels only (a sharper, sometimes smaller picture)'},
    saveDemo: {de: 'Dieses Spiel als Aufzeichnung speichern', en: 'Save this game as a demo'},
    helpClose: {de: 'Zurück zum Spiel', en: 'Back to the game'},
    // The highscore table of the server the page came from (or ?table=).
    tableOpen: {de: 'Bestenliste', en: 'Highscore table'},
    tableTitle: {de: 'Bestenliste', en: 'Highscore table'},
    tableClose: {de: 'Zurück zum Spiel', en: 'Back to the game'},
    tableRank: {de: 'Platz', en: 'Place'},
    tableName: {de: 'Name', en: 'Name'},
    tableScore: {de: 'Punkte', en: 'Score'},
    tableLevel: {de: 'Level', en: 'Level'},
    tableDate: {de: 'Datum', en: 'Date'},
    tableWatch: {de: 'ansehen', en: 'watch'},
    tableWatchLabel: {de: (name, rank) => `Das Spiel von ${name} auf Platz ${rank} ansehen`,
      en: (name, rank) => `Watch the game of ${name} in place ${rank}`},
    tableLoading: {de: 'Die Bestenliste wird geladen …', en: 'Loading the highscore table …'},
    tableEmpty: {de: 'Noch niemand steht in der Bestenliste.', en: 'Nobody is in the table yet.'},
    tableFailed: {de: why => `Die Bestenliste konnte nicht geladen werden: ${why}.`,
      en: why => `The highscore table could not be loaded: ${why}.`},
    tableNone: {de: 'Hier gibt es keine Bestenliste: ?table= nennt die Adresse eines Servers.',
      en: 'There is no highscore table here: ?table= names the address of a server.'},
    // A table game played in the page, sent to the table and its verdict.
    tablePlay: {de: 'Für die Bestenliste spielen', en: 'Play for the highscore table'},
    tableStarted: {de: 'Ein Spiel für die Bestenliste: Es zählt das erste Spiel, mit deinem Namen.',
      en: 'A game for the highscore table: the first game counts, with your name.'},
    tableChecking: {de: 'wird geprüft…', en: 'being checked…'},
    tableAccepted: {de: place => `Angenommen: Platz ${place}`, en: place => `Accepted: place ${place}`},
    // The reason is the table's own, in German.
    tableRejected: {de: reason => `Abgelehnt: ${reason}`, en: reason => `Refused: ${reason}`},
    tableWaiting: {de: 'Keine Verbindung: Das Spiel wartet auf Verbindung und wird gesendet, sobald die Seite wieder online ist.',
      en: 'No connection: the game waits for a connection and is sent once the page is online again.'},
    tableUnsent: {de: why => `Das Spiel konnte weder gesendet noch aufbewahrt werden (${why}).`,
      en: why => `The game could neither be sent nor kept (${why}).`},
    messageClose: {de: 'Schließen', en: 'Close'},
    watchAgain: {de: 'Nochmal ansehen', en: 'Watch again'},
    loadFailed: {
      de: what => `Vel konnte nicht geladen werden (${what}). Bitte die Verbindung prüfen und die Seite neu laden.`,
      en: what => `Vel could not be loaded (${what}). Check the connection and reload the page.`,
    },
    ended: {de: 'Vel ist beendet. Zum Weiterspielen die Seite neu laden.',
      en: 'Vel has ended. Reload the page to play again.'},
    demoNone: {
      de: 'Keine Aufzeichnung angegeben: ?demo= braucht die Adresse einer Aufzeichnung.',
      en: 'No demo given: ?demo= needs the address of a demo file.',
    },
    demoUnfetched: {
      de: (address, why) => `Die Aufzeichnung ${address} konnte nicht geladen werden: ${why}.`,
      en: (address, why) => `The demo ${address} could not be fetched: ${why}.`,
    },
    demoUnread: {
      de: (address, line) => `${address} ist keine lesbare Aufzeichnung${line ? ` (Zeile ${line})` : ''}.`,
      en: (address, line) => `${address} is not a demo that can be read${line ? ` (line ${line})` : ''}.`,
    },
    httpMissing: {de: status => `nicht gefunden (HTTP ${status})`, en: status => `not found (HTTP ${status})`},
    httpFailed: {de: status => `der Server antwortet mit HTTP ${status}`, en: status => `the server answers HTTP ${status}`},
    noConnection: {de: 'keine Verbindung zum Server', en: 'no connection to the server'},
    // After a demo: the game's own verdict (German, drawn over the last
    // picture too), or the English report.
    demoTrue: {de: 'Die Aufzeichnung lief genau bis zu ihrem letzten Bild.',
      en: 'The demo ran true to its last frame.'},
    demoDiffers: {de: 'Die Aufzeichnung lief nicht genau: am Ende weicht das Spiel ab.',
      en: 'The demo did not run true: at its end the game differs.'},
    demoStopped: {de: 'Die Aufzeichnung wurde vor ihrem Ende angehalten.',
      en: 'The demo was stopped before its end.'},
  };

  // German where the browser's first language is German, else English.
  const wanted = (navigator.languages && navigator.languages[0]) || navigator.language || 'de';
  const lang = /^de\b/i.test(wanted) ? 'de' : 'en';

  function say(name, ...values) {
    const entry = kWords[name];
    if (!entry) throw new Error('velWords: no entry ' + name);
    const said = entry[lang];
    return typeof said === 'function' ? said(...values) : said;
  }

  // Every marked element of the document in the page's language.
  function apply(root) {
    document.documentElement.lang = lang;
    for (const element of root.querySelectorAll('[data-words]')) element.textContent = say(element.dataset.words);
    for (const element of root.querySelectorAll('[data-words-label]')) {
      element.setAttribute('aria-label', say(element.dataset.wordsLabel));
    }
    for (const element of root.querySelectorAll('[data-words-html]')) element.innerHTML = say(element.dataset.wordsHtml);
  }

  return {lang, say, apply, names: Object.keys(kWords), both: name => kWords[name]};
})();
