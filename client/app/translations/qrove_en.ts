<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_GB" sourcelanguage="it_IT">
<context>
    <name>AdminFrm</name>
    <message>
        <source>Configurazione Client</source>
        <translation>Client set-up</translation>
    </message>
    <message>
        <source>Riconnessione al Server del Prestito</source>
        <translation>Reconnect to the loan server</translation>
    </message>
    <message>
        <source>Disconnessione dal Server del Prestito</source>
        <translation>Disconnect from the loan server</translation>
    </message>
    <message>
        <source>Esegui Applicazione</source>
        <translation>Run a program</translation>
    </message>
    <message>
        <source>Esecuzione Automatica</source>
        <translation>Automatic start list</translation>
    </message>
    <message>
        <source>Task Manager</source>
        <translation>Task manager</translation>
    </message>
    <message>
        <source>Parametri Stampa di IExplorer</source>
        <translation>Page set-up for printing</translation>
    </message>
    <message>
        <source>Layout Menù</source>
        <translation>Menu layout</translation>
    </message>
    <message>
        <source>Informazioni Software</source>
        <translation>Installed software</translation>
    </message>
</context>
<context>
    <name>AdminFrmView</name>
    <message>
        <source>Amministrazione</source>
        <translation>Administration</translation>
    </message>
    <message>
        <source>Selezionare una funzione e premere &quot;OK&quot;:</source>
        <translation>Choose a function and press &quot;OK&quot;:</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>Bloom</name>
    <message>
        <source>Memoria esaurita per un insieme di numeri di record di dimensione %1.</source>
        <translation>Out of memory for a record-number set of size %1.</translation>
    </message>
    <message>
        <source>Dimensione non valida dell&apos;insieme di numeri di record: %1.</source>
        <translation>Invalid record-number set size %1.</translation>
    </message>
    <message>
        <source>Conteggio %1 di numeri di record compressi non valido.</source>
        <translation>Invalid count %1 of packed record numbers.</translation>
    </message>
    <message>
        <source>Il blocco contiene %1 numeri di record, non %2.</source>
        <translation>The block holds %1 record numbers, not %2.</translation>
    </message>
    <message>
        <source>nessun dato alla posizione %1</source>
        <translation>no data at position %1</translation>
    </message>
    <message>
        <source>nessun insieme di numeri di record (vuoto)</source>
        <translation>no record-number set (empty)</translation>
    </message>
    <message>
        <source>insieme di numeri di record troncato</source>
        <translation>truncated record-number set</translation>
    </message>
    <message>
        <source>non è un insieme di numeri di record</source>
        <translation>not a record-number set</translation>
    </message>
    <message>
        <source>insieme di numeri di record di versione sconosciuta %1</source>
        <translation>record-number set of unknown version %1</translation>
    </message>
    <message>
        <source>insieme di numeri di record danneggiato (somma di controllo errata)</source>
        <translation>damaged record-number set (checksum mismatch)</translation>
    </message>
    <message>
        <source>insieme di numeri di record danneggiato</source>
        <translation>damaged record-number set</translation>
    </message>
    <message>
        <source>insieme di numeri di record di dimensione %1, più grande del suo catalogo</source>
        <translation>record-number set of size %1, larger than its catalogue</translation>
    </message>
    <message>
        <source>memoria esaurita per un insieme di numeri di record di dimensione %1</source>
        <translation>out of memory for a record-number set of size %1</translation>
    </message>
    <message>
        <source>insieme di numeri di record di formato sconosciuto %1</source>
        <translation>record-number set of unknown layout %1</translation>
    </message>
    <message>
        <source>Memoria esaurita scrivendo un insieme di numeri di record in %1.</source>
        <translation>Out of memory writing a record-number set to %1.</translation>
    </message>
    <message>
        <source>Impossibile scrivere l&apos;insieme di numeri di record in %1: %2</source>
        <translation>Cannot write the record-number set to %1: %2</translation>
    </message>
    <message>
        <source>Il file %1 non può essere letto come insieme di numeri di record: %2.</source>
        <translation>The file %1 cannot be read as a record-number set: %2.</translation>
    </message>
</context>
<context>
    <name>ButtonTag</name>
    <message>
        <source>Overflow</source>
        <translation>Overflow</translation>
    </message>
    <message>
        <source>Pulsante senza indicazione di tastiera: </source>
        <translation>Button tag without a keyboard flag: </translation>
    </message>
</context>
<context>
    <name>CatalogErrors</name>
    <message>
        <source>il sistema non ha dato il motivo</source>
        <translation>the system gave no reason</translation>
    </message>
    <message>
        <source>Errore di accesso al percorso o al file: %1: %2</source>
        <translation>Path/File access error: %1: %2</translation>
    </message>
    <message>
        <source>File danneggiato &quot;%1&quot;: %2 al byte %3.</source>
        <translation>Damaged file &quot;%1&quot;: %2 at byte %3.</translation>
    </message>
</context>
<context>
    <name>CatalogFile</name>
    <message>
        <source>Il catalogo è stato ricostruito dopo che questa sessione ha cominciato a leggerlo; i file che ha letto non ci sono più</source>
        <translation>The catalogue was rebuilt since this session began reading it; the files it read are gone</translation>
    </message>
</context>
<context>
    <name>ChmFile</name>
    <message>
        <source>Manca il file dell&apos;aiuto %1.</source>
        <translation>The help file %1 is missing.</translation>
    </message>
    <message>
        <source>Impossibile leggere il file dell&apos;aiuto %1.</source>
        <translation>The help file %1 cannot be read.</translation>
    </message>
    <message>
        <source>Il file dell&apos;aiuto non ha la voce %1.</source>
        <translation>The help file has no entry %1.</translation>
    </message>
    <message>
        <source>Impossibile leggere la voce %1.</source>
        <translation>The entry %1 cannot be read.</translation>
    </message>
    <message>
        <source>La voce %1 è troppo grande.</source>
        <translation>The entry %1 is too large.</translation>
    </message>
    <message>
        <source>Impossibile scrivere %1.</source>
        <translation>Cannot write %1.</translation>
    </message>
</context>
<context>
    <name>ClientSetupView</name>
    <message>
        <source>Esegui le azioni del primo avvio</source>
        <translation>Run the first-start actions</translation>
    </message>
    <message>
        <source>Configurazione Client</source>
        <translation>Client set-up</translation>
    </message>
    <message>
        <source>0: programma normale; diverso da 0: shell del terminale, che esegue l&apos;elenco di avvio; dispari: offre lo spegnimento all&apos;uscita</source>
        <translation>0: an ordinary program; other than 0: the terminal&apos;s shell, which runs the start list; odd: offers to shut down on leaving</translation>
    </message>
    <message>
        <source>Modalità shell</source>
        <translation>Shell mode</translation>
    </message>
    <message>
        <source>Attesa prima dello spegnimento</source>
        <translation>Wait before shutting down</translation>
    </message>
    <message>
        <source>&amp;Salva</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Annu&amp;lla</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>DvRtxExtra</name>
    <message>
        <source>Chiamata di routine o argomento non validi</source>
        <translation>Invalid procedure call or argument</translation>
    </message>
    <message>
        <source>Memoria esaurita</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Nome o numero di file non valido</source>
        <translation>Bad file name or number</translation>
    </message>
    <message>
        <source>File non trovato</source>
        <translation>File not found</translation>
    </message>
    <message>
        <source>Modalità file non valida</source>
        <translation>Bad file mode</translation>
    </message>
    <message>
        <source>Errore di I/O sulla periferica</source>
        <translation>Device I/O error</translation>
    </message>
    <message>
        <source>Il file esiste già</source>
        <translation>File already exists</translation>
    </message>
    <message>
        <source>Disco pieno</source>
        <translation>Disk full</translation>
    </message>
    <message>
        <source>Input oltre la fine del file</source>
        <translation>Input past end of file</translation>
    </message>
    <message>
        <source>Numero di record non valido</source>
        <translation>Bad record number</translation>
    </message>
    <message>
        <source>Troppi file</source>
        <translation>Too many files</translation>
    </message>
    <message>
        <source>Periferica non disponibile</source>
        <translation>Device unavailable</translation>
    </message>
    <message>
        <source>Autorizzazione negata</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <source>Errore di accesso al percorso o al file</source>
        <translation>Path/File access error</translation>
    </message>
    <message>
        <source>Percorso non trovato</source>
        <translation>Path not found</translation>
    </message>
    <message>
        <source>Errore definito dall&apos;applicazione o dall&apos;oggetto</source>
        <translation>Application-defined or object-defined error</translation>
    </message>
</context>
<context>
    <name>ExplorerHookFilter</name>
    <message>
        <source>Manca l&apos;applicazione su cui installare il filtro dell&apos;input</source>
        <translation>No application to install the input filter on</translation>
    </message>
</context>
<context>
    <name>ExportOpeners</name>
    <message>
        <source>La vista non ha una pagina da stampare.</source>
        <translation>The view has no page to print.</translation>
    </message>
</context>
<context>
    <name>ExportPage</name>
    <message>
        <source>Impossibile aprire il file %1.</source>
        <translation>The file %1 cannot be opened.</translation>
    </message>
    <message>
        <source>Impossibile scrivere il file %1.</source>
        <translation>The file %1 cannot be written.</translation>
    </message>
</context>
<context>
    <name>Factory</name>
    <message>
        <source>Un componente incorporato richiede un ProgID e un costruttore.</source>
        <translation>A built-in component needs a ProgID and a factory.</translation>
    </message>
    <message>
        <source>Il componente &quot;%1&quot; è già incorporato.</source>
        <translation>The component &quot;%1&quot; is already built in.</translation>
    </message>
    <message>
        <source>Non è indicato nessun ProgID.</source>
        <translation>No ProgID was given.</translation>
    </message>
    <message>
        <source>Impossibile creare il componente incorporato &quot;%1&quot;.</source>
        <translation>The built-in component &quot;%1&quot; could not be created.</translation>
    </message>
    <message>
        <source>Il componente &quot;%1&quot; non è installato: non lo fornisce né un costruttore incorporato né un plug-in in &quot;%2&quot;.</source>
        <translation>The component &quot;%1&quot; is not installed: no built-in factory and no plug-in in &quot;%2&quot; provides it.</translation>
    </message>
    <message>
        <source>Scartati: %1.</source>
        <translation>Passed over: %1.</translation>
    </message>
    <message>
        <source>Impossibile caricare il plug-in &quot;%1&quot; del componente &quot;%2&quot;: %3</source>
        <translation>The plug-in &quot;%1&quot; of the component &quot;%2&quot; cannot be loaded: %3</translation>
    </message>
    <message>
        <source>Il plug-in &quot;%1&quot; non fornisce componenti.</source>
        <translation>The plug-in &quot;%1&quot; provides no components.</translation>
    </message>
    <message>
        <source>Il plug-in &quot;%1&quot; non ha potuto creare il componente &quot;%2&quot;.</source>
        <translation>The plug-in &quot;%1&quot; could not create the component &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>la cartella può essere scritta da altri oltre al proprietario</source>
        <translation>the folder may be written by others than its owner</translation>
    </message>
    <message>
        <source>&quot;%1&quot; può essere scritto da altri oltre al proprietario</source>
        <translation>&quot;%1&quot; may be written by others than its owner</translation>
    </message>
    <message>
        <source>&quot;%1&quot; non è un plug-in di componenti</source>
        <translation>&quot;%1&quot; is no component plug-in</translation>
    </message>
</context>
<context>
    <name>FiltersDb</name>
    <message>
        <source>Archivio degli insiemi salvati: %1: %2</source>
        <translation>Saved sets database: %1: %2</translation>
    </message>
    <message>
        <source>L&apos;archivio degli insiemi salvati %1 non esiste.</source>
        <translation>The saved sets database %1 does not exist.</translation>
    </message>
    <message>
        <source>Archivio degli insiemi salvati: impossibile creare un nuovo identificativo.</source>
        <translation>Saved sets database: no new id can be made.</translation>
    </message>
    <message>
        <source>L&apos;insieme salvato non esiste.</source>
        <translation>The saved set does not exist.</translation>
    </message>
</context>
<context>
    <name>FiltersFrmView</name>
    <message>
        <source>Applica</source>
        <translation>Apply</translation>
    </message>
    <message>
        <source>Chiudi</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>FindFrm</name>
    <message>
        <source>Impossibile mostrare la finestra di ricerca.</source>
        <translation>The find dialog cannot be shown.</translation>
    </message>
</context>
<context>
    <name>FormatFrm</name>
    <message>
        <source>&lt;Esc = Annulla&gt;</source>
        <translation>&lt;Esc = Cancel&gt;</translation>
    </message>
    <message>
        <source>Formato</source>
        <translation>Format</translation>
    </message>
</context>
<context>
    <name>HistoryFrm</name>
    <message>
        <source>Guida: %1</source>
        <translation>Help: %1</translation>
    </message>
    <message>
        <source>Richiesta aiuto da &apos;%1&apos;</source>
        <translation>Help asked from &apos;%1&apos;</translation>
    </message>
    <message>
        <source>Ricerca con più parametri</source>
        <translation>Search on several fields</translation>
    </message>
    <message>
        <source>Ricerca: %1</source>
        <translation>Search: %1</translation>
    </message>
    <message>
        <source>AND fra gli elementi selezionati.</source>
        <translation>AND of the selected entries.</translation>
    </message>
    <message>
        <source>OR fra gli elementi selezionati.</source>
        <translation>OR of the selected entries.</translation>
    </message>
    <message>
        <source>Lista elementi per: %1</source>
        <translation>Records of: %1</translation>
    </message>
    <message>
        <source>Apre notizia: %1</source>
        <translation>Opens record: %1</translation>
    </message>
    <message>
        <source>Estrazione elementi selezionati (%1)</source>
        <translation>The selected entries extracted (%1)</translation>
    </message>
    <message>
        <source>Applicato il filtro %1</source>
        <translation>Filter applied: %1</translation>
    </message>
    <message>
        <source>Notizia</source>
        <translation>Record</translation>
    </message>
    <message>
        <source>Accesso</source>
        <translation>Sign-in</translation>
    </message>
</context>
<context>
    <name>HistoryFrmView</name>
    <message>
        <source>Per tornare ad uno dei livelli precedenti, scorrere la lista e premere invio quando il livello desiderato sarà evidenziato.</source>
        <translation>To go back to an earlier level, move through the list and press Enter when the level you want is highlighted.</translation>
    </message>
    <message>
        <source>Torna al livello evidenziato (Invio)</source>
        <translation>Back to the highlighted level (Enter)</translation>
    </message>
    <message>
        <source>Annulla (Esc)</source>
        <translation>Cancel (Esc)</translation>
    </message>
    <message>
        <source>Cronologia</source>
        <translation>History</translation>
    </message>
</context>
<context>
    <name>IniStore</name>
    <message>
        <source>Nome di sezione non valido: &quot;%1&quot;</source>
        <translation>Invalid section name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Nome di chiave non valido: &quot;%1&quot;</source>
        <translation>Invalid key name: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Nessun file di impostazioni</source>
        <translation>No settings file</translation>
    </message>
    <message>
        <source>Impossibile bloccare il file %1 per la scrittura</source>
        <translation>Cannot lock the file %1 for writing</translation>
    </message>
    <message>
        <source>Impossibile leggere il file %1: %2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>Impossibile scrivere il file %1: %2</source>
        <translation>Cannot write the file %1: %2</translation>
    </message>
    <message>
        <source>Il valore della chiave %1 contiene un a capo</source>
        <translation>The value of the key %1 holds a line break</translation>
    </message>
</context>
<context>
    <name>KXCliMod</name>
    <message>
        <source>Impossibile creare il file %1</source>
        <translation>The file %1 cannot be created</translation>
    </message>
</context>
<context>
    <name>KXCliModBrowser</name>
    <message>
        <source>Il riquadro non può eseguire questo comando.</source>
        <translation>The pane cannot carry out this command.</translation>
    </message>
    <message>
        <source>Il riquadro non ha una pagina da ingrandire.</source>
        <translation>The pane has no page to zoom.</translation>
    </message>
    <message>
        <source>L&apos;indirizzo &quot;%1&quot; non è valido.</source>
        <translation>The address &quot;%1&quot; is not valid.</translation>
    </message>
</context>
<context>
    <name>KXCliModMerge</name>
    <message>
        <source>Impossibile aprire il file </source>
        <translation>Cannot open the file </translation>
    </message>
</context>
<context>
    <name>KXCliModUrl</name>
    <message>
        <source>Argomenti mancanti</source>
        <translation>Missing argument(s)</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Overflow</translation>
    </message>
</context>
<context>
    <name>KeyReference</name>
    <message>
        <source>La chiave %1 dell&apos;indice &quot;%2&quot; rimanda senza fine ad altre chiavi.</source>
        <translation>Key %1 of the index &quot;%2&quot; refers on and on to other keys.</translation>
    </message>
    <message>
        <source>La chiave %1 dell&apos;indice &quot;%2&quot; rimanda a una chiave che l&apos;indice non ha.</source>
        <translation>Key %1 of the index &quot;%2&quot; refers to a key that the index does not have.</translation>
    </message>
</context>
<context>
    <name>KxJpegCvt</name>
    <message>
        <source>Impossibile leggere l&apos;immagine &quot;%1&quot;.</source>
        <translation>The picture &quot;%1&quot; cannot be read.</translation>
    </message>
    <message>
        <source>Nessuna immagine caricata.</source>
        <translation>No picture is loaded.</translation>
    </message>
    <message>
        <source>Impossibile scrivere l&apos;immagine in &quot;%1&quot;.</source>
        <translation>The picture cannot be written to &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>KxrSelect</name>
    <message>
        <source>Manca la connessione %1 della pila.</source>
        <translation>The connection %1 of the stack is missing.</translation>
    </message>
</context>
<context>
    <name>KxrSelectView</name>
    <message>
        <source>Selezione database</source>
        <translation>Choose a database</translation>
    </message>
    <message>
        <source>Sono stati aperti più database. Selezionare il database al quale si vuole far ritorno fra quelli elencati (in ordine inverso di apertura) oppure premere il pulsante &apos;Chiudi tutto&apos; per uscire dall&apos;applicazione.</source>
        <translation>More than one database was opened. Choose the one to go back to from the list (latest opened first), or press &apos;Close all&apos; to leave the program.</translation>
    </message>
    <message>
        <source>Apri il db selezionato</source>
        <translation>Open the selected database</translation>
    </message>
    <message>
        <source>Chiudi tutto</source>
        <translation>Close all</translation>
    </message>
</context>
<context>
    <name>ListHeading</name>
    <message>
        <source>o</source>
        <translation>or</translation>
    </message>
    <message>
        <source>oppure</source>
        <translation>or</translation>
    </message>
    <message>
        <source>e</source>
        <translation>and</translation>
    </message>
    <message>
        <source>a</source>
        <translation>to</translation>
    </message>
    <message>
        <source>da</source>
        <translation>from</translation>
    </message>
    <message>
        <source>minore di</source>
        <translation>less than</translation>
    </message>
    <message>
        <source>fino a</source>
        <translation>up to</translation>
    </message>
    <message>
        <source>maggiore di</source>
        <translation>greater than</translation>
    </message>
    <message>
        <source>diverso da</source>
        <translation>other than</translation>
    </message>
    <message>
        <source>inizia con</source>
        <translation>begins with</translation>
    </message>
    <message>
        <source>1 notizia</source>
        <translation>1 record</translation>
    </message>
    <message>
        <source>%1 notizie</source>
        <translation>%1 records</translation>
    </message>
    <message>
        <source>Ricerca: %1 — %2</source>
        <translation>Search: %1 — %2</translation>
    </message>
    <message>
        <source>1 voce</source>
        <translation>1 entry</translation>
    </message>
    <message>
        <source>%1 voci</source>
        <translation>%1 entries</translation>
    </message>
    <message>
        <source>Indice: %1 — %2</source>
        <translation>Index: %1 — %2</translation>
    </message>
    <message>
        <source>Elenco: %1 — %2</source>
        <translation>List: %1 — %2</translation>
    </message>
</context>
<context>
    <name>LoanCallRunner</name>
    <message>
        <source>Il server del prestito non è riuscito.</source>
        <translation>The loan server failed.</translation>
    </message>
    <message>
        <source>Impossibile chiamare il server del prestito.</source>
        <translation>The loan server cannot be called.</translation>
    </message>
</context>
<context>
    <name>LoanServer</name>
    <message>
        <source>Il server del prestito non ha il membro %1.</source>
        <translation>The loan server has no member %1.</translation>
    </message>
</context>
<context>
    <name>LocalIndexReader</name>
    <message>
        <source>Il nome del file dell&apos;indice &quot;%1&quot; non contiene &quot;_I.&quot; da cui ricavare il nome del file delle chiavi.</source>
        <translation>The index file name &quot;%1&quot; has no &quot;_I.&quot; from which to name its key-list file.</translation>
    </message>
    <message>
        <source>l&apos;intestazione è tronca</source>
        <translation>the header is cut</translation>
    </message>
    <message>
        <source>un numero di chiavi negativo %1</source>
        <translation>a negative key count %1</translation>
    </message>
    <message>
        <source>un numero di chiavi di %1 va oltre la fine</source>
        <translation>a key count of %1 goes past the end</translation>
    </message>
    <message>
        <source>Nome o numero di file non valido: l&apos;indice non è aperto.</source>
        <translation>Bad file name or number: the index is not open.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: chiave numero %1.</source>
        <translation>Subscript out of range: key number %1.</translation>
    </message>
    <message>
        <source>gli indirizzi delle chiavi sono tronchi</source>
        <translation>the key addresses are cut</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: chiave numero %1 di un indice di %2 chiavi.</source>
        <translation>Subscript out of range: key number %1 of an index of %2 keys.</translation>
    </message>
    <message>
        <source>la chiave %1 ha l&apos;indirizzo %2, fuori dal file</source>
        <translation>key %1 has the address %2, outside the file</translation>
    </message>
    <message>
        <source>una lunghezza di chiave è tronca</source>
        <translation>a key length is cut</translation>
    </message>
    <message>
        <source>la chiave %1 ha una lunghezza negativa %2</source>
        <translation>key %1 has a negative length %2</translation>
    </message>
    <message>
        <source>la chiave %1 di %2 byte va oltre la fine</source>
        <translation>key %1 of %2 bytes goes past the end</translation>
    </message>
    <message>
        <source>un puntatore di blocco è tronco</source>
        <translation>a block pointer is cut</translation>
    </message>
    <message>
        <source>il puntatore di blocco %1 è fuori dal file</source>
        <translation>the block pointer %1 lies outside the file</translation>
    </message>
    <message>
        <source>Chiamata di routine o argomento non validi: %1 numeri di record.</source>
        <translation>Invalid procedure call or argument: %1 record numbers.</translation>
    </message>
    <message>
        <source>un blocco di occorrenze di %1 numeri di record va oltre la fine</source>
        <translation>an occurrence block of %1 record numbers goes past the end</translation>
    </message>
    <message>
        <source>le occorrenze delle chiavi da %1 a %2 (%3 numeri di record) vanno oltre la fine</source>
        <translation>the occurrences of keys %1 to %2 (%3 record numbers) go past the end</translation>
    </message>
    <message>
        <source>un blocco è tronco</source>
        <translation>a block is cut</translation>
    </message>
    <message>
        <source>La chiave %1 dell&apos;indice &quot;%2&quot; sta per un&apos;altra chiave, e non è stato dato un lettore dei rimandi.</source>
        <translation>Key %1 of the index &quot;%2&quot; stands for another key, and no reader of references was given.</translation>
    </message>
</context>
<context>
    <name>LogWriter</name>
    <message>
        <source>Nessuna cartella per il log %1</source>
        <translation>No folder for the log %1</translation>
    </message>
    <message>
        <source>Impossibile creare la cartella del log %1</source>
        <translation>Cannot create the log folder %1</translation>
    </message>
    <message>
        <source>Impossibile creare il file del log %1: %2</source>
        <translation>Cannot create the log file %1: %2</translation>
    </message>
    <message>
        <source>Nessun nome libero per il file del log %1 alle %2</source>
        <translation>No free log file name for %1 at %2</translation>
    </message>
    <message>
        <source>Impossibile scrivere il file del log %1: %2</source>
        <translation>Cannot write the log file %1: %2</translation>
    </message>
    <message>
        <source>Impossibile scrivere %1</source>
        <translation>Cannot write %1</translation>
    </message>
</context>
<context>
    <name>LogindPower</name>
    <message>
        <source>Il bus di sistema non è raggiungibile: %1</source>
        <translation>The system bus cannot be reached: %1</translation>
    </message>
    <message>
        <source>Il sistema ha rifiutato la richiesta (%1): %2</source>
        <translation>The system refused the request (%1): %2</translation>
    </message>
</context>
<context>
    <name>MDIFrm</name>
    <message>
        <source>Per ripartire occorre aprire la connessione.</source>
        <translation>A restart needs the connection to open.</translation>
    </message>
    <message>
        <source>Manca la sessione o l&apos;archivio delle impostazioni.</source>
        <translation>The session or the settings store is missing.</translation>
    </message>
    <message>
        <source>La risorsa %1 manca al programma.</source>
        <translation>The program lacks the resource %1.</translation>
    </message>
    <message>
        <source>Impossibile creare i temporanei delle risorse.</source>
        <translation>The resources&apos; temporary files cannot be made.</translation>
    </message>
    <message>
        <source>Impossibile creare la finestra principale.</source>
        <translation>The main window cannot be made.</translation>
    </message>
</context>
<context>
    <name>MainFrm</name>
    <message>
        <source>Scegliere in quale campo cercare &quot;%1&quot; (riga %2).</source>
        <translation>Choose the field in which to search &quot;%1&quot; (row %2).</translation>
    </message>
    <message>
        <source>Per questa pagina non c&apos;è un aiuto.</source>
        <translation>There is no help for this page.</translation>
    </message>
    <message>
        <source>Nessuna stampante è installata: la pagina non può essere stampata.</source>
        <translation>No printer is installed: the page cannot be printed.</translation>
    </message>
    <message>
        <source>Manca l&apos;elenco della cronologia.</source>
        <translation>There is no history list.</translation>
    </message>
    <message>
        <source>Non è aperta nessuna vista.</source>
        <translation>No view is open.</translation>
    </message>
    <message>
        <source>Nessuna definizione di nome %1</source>
        <translation>No definition named %1</translation>
    </message>
    <message>
        <source>La pagina del prestito non ha risposto.</source>
        <translation>The loan page did not answer.</translation>
    </message>
    <message>
        <source>La pagina non ha risposto.</source>
        <translation>The page did not answer.</translation>
    </message>
    <message>
        <source>La pagina dei risultati non ha l&apos;elemento QRYRES.</source>
        <translation>The result page has no QRYRES element.</translation>
    </message>
    <message>
        <source>La lista non ha una definizione.</source>
        <translation>The list has no browse definition.</translation>
    </message>
    <message>
        <source>La finestra delle operazioni sugli insiemi non è ancora disponibile.</source>
        <translation>The set operations window is not available yet.</translation>
    </message>
    <message>
        <source>La lista non ha una ricerca delle voci.</source>
        <translation>The list has no key search.</translation>
    </message>
    <message>
        <source>La pila di navigazione è vuota.</source>
        <translation>The navigation stack is empty.</translation>
    </message>
    <message>
        <source>Il margine sinistro è fuori dall&apos;intervallo.</source>
        <translation>The left margin is out of range.</translation>
    </message>
    <message>
        <source>Errore nella sintassi del comando.</source>
        <translation>Syntax error in the command.</translation>
    </message>
    <message>
        <source>Impossibile creare l&apos;insieme di notizie della tabella.</source>
        <translation>The table&apos;s record set cannot be made.</translation>
    </message>
    <message>
        <source>Manca chi scrive la pagina della notizia.</source>
        <translation>No record page writer is installed.</translation>
    </message>
    <message>
        <source>Manca la scelta del formato.</source>
        <translation>No format chooser is installed.</translation>
    </message>
    <message>
        <source>La notizia non ha il campo %1.</source>
        <translation>The record has no field %1.</translation>
    </message>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Nessun database è aperto.</source>
        <translation>No database is open.</translation>
    </message>
    <message>
        <source>Manca l&apos;elenco delle immagini.</source>
        <translation>There is no image list.</translation>
    </message>
    <message>
        <source>Non è mostrata nessuna notizia da cui prendere le immagini.</source>
        <translation>No record is shown to take its images from.</translation>
    </message>
    <message>
        <source>La lista non ha una dimensione dei caratteri.</source>
        <translation>The browse list has no character size.</translation>
    </message>
    <message>
        <source>Un comando di una pagina non fidata è stato rifiutato: %1</source>
        <translation>A command link of an untrusted page was refused: %1</translation>
    </message>
    <message>
        <source>%1 richiede le viste del programma, che questa finestra non ha.</source>
        <translation>%1 needs the program&apos;s views, which this window has not.</translation>
    </message>
    <message>
        <source>Non è mostrata nessuna notizia.</source>
        <translation>No record is shown.</translation>
    </message>
    <message>
        <source>Manca il riquadro dei suggerimenti.</source>
        <translation>There is no tips pane.</translation>
    </message>
    <message>
        <source>Errore di sintassi nella query.</source>
        <translation>Syntax error in the query.</translation>
    </message>
    <message>
        <source>Sotto la ricerca non c&apos;è una lista con cui combinarla.</source>
        <translation>No list below the query to combine with.</translation>
    </message>
    <message>
        <source>Nessun livello.</source>
        <translation>No frame.</translation>
    </message>
    <message>
        <source>Nessun livello è aperto.</source>
        <translation>No frame is open.</translation>
    </message>
    <message>
        <source>Manca il file della ricerca.</source>
        <translation>No query file.</translation>
    </message>
    <message>
        <source>Impossibile ripristinare le impostazioni di ricerca.</source>
        <translation>The search settings cannot be restored.</translation>
    </message>
    <message>
        <source>Impossibile leggere il sorgente della pagina dei risultati: %1</source>
        <translation>The result page&apos;s source cannot be read: %1</translation>
    </message>
    <message>
        <source>Impossibile copiare il file della ricerca precedente.</source>
        <translation>The query file of the earlier search cannot be copied.</translation>
    </message>
    <message>
        <source>Impossibile creare il convertitore JPEG.</source>
        <translation>The JPEG converter cannot be created.</translation>
    </message>
    <message>
        <source>Il valore %1 è fuori dall&apos;intervallo.</source>
        <translation>The value %1 is out of range.</translation>
    </message>
    <message>
        <source>Manca il riquadro del client web.</source>
        <translation>There is no web-client pane.</translation>
    </message>
    <message>
        <source>Nessun client web è aperto.</source>
        <translation>No web client is open.</translation>
    </message>
    <message>
        <source>Nessun riquadro può stampare la pagina.</source>
        <translation>No pane can print the page.</translation>
    </message>
    <message>
        <source>Impossibile copiare il file %1.</source>
        <translation>The file %1 cannot be copied.</translation>
    </message>
    <message>
        <source>Impossibile mostrare la procedura di stampa.</source>
        <translation>The print wizard cannot be shown.</translation>
    </message>
    <message>
        <source>Non è mostrata nessuna lista.</source>
        <translation>No browse list is shown.</translation>
    </message>
    <message>
        <source>Non si esporta nessun insieme di notizie.</source>
        <translation>No record set is exported.</translation>
    </message>
    <message>
        <source>Impossibile rinominare il file %1.</source>
        <translation>The file %1 cannot be renamed.</translation>
    </message>
    <message>
        <source>Non si esporta nessuna lista.</source>
        <translation>No browse list is exported.</translation>
    </message>
    <message>
        <source>La finestra di amministrazione non è disponibile.</source>
        <translation>The administration window is not available.</translation>
    </message>
    <message>
        <source>Server del prestito scaricati.</source>
        <translation>Loan servers unloaded.</translation>
    </message>
    <message>
        <source>La finestra del software non è disponibile.</source>
        <translation>The software window is not available.</translation>
    </message>
    <message>
        <source>Errore della stampante: la pagina non è stata stampata.</source>
        <translation>Printer error: the page was not printed.</translation>
    </message>
    <message>
        <source>Manca il modello HTML QueryRes.</source>
        <translation>No HTML QueryRes template.</translation>
    </message>
    <message>
        <source>Il menu &quot;%1&quot; non è definito.</source>
        <translation>The menu &quot;%1&quot; is not defined.</translation>
    </message>
    <message>
        <source>La pagina &quot;%1&quot; non è definita.</source>
        <translation>The page &quot;%1&quot; is not defined.</translation>
    </message>
    <message>
        <source>Il client web &quot;%1&quot; non è definito.</source>
        <translation>The web client &quot;%1&quot; is not defined.</translation>
    </message>
    <message>
        <source>Il filtro selezionato non ha la stessa estensione dell&apos;insieme attuale.</source>
        <translation>The chosen filter does not have the extent of the current set.</translation>
    </message>
    <message>
        <source>L&apos;editor dell&apos;esecuzione automatica (%1) non è installato.</source>
        <translation>The automatic start list editor (%1) is not installed.</translation>
    </message>
    <message>
        <source>Nessun programma di controllo del sistema configurato.</source>
        <translation>No system monitor program is set up.</translation>
    </message>
    <message>
        <source>%1 non è un server di esportazione: non ha Export.</source>
        <translation>%1 is no export server: it has no Export.</translation>
    </message>
    <message>
        <source>Operazione non possibile.</source>
        <translation>Operation not possible.</translation>
    </message>
    <message>
        <source>La tabella &quot;%1&quot; non ha riferimenti a immagini UNIMARC.</source>
        <translation>The table &quot;%1&quot; has no UNIMARC image references.</translation>
    </message>
    <message>
        <source>La pagina non ha l&apos;elemento &quot;QRYEXE&quot;.</source>
        <translation>The page has no element &quot;QRYEXE&quot;.</translation>
    </message>
    <message>
        <source>La pagina non ha l&apos;elemento &quot;%1&quot;.</source>
        <translation>The page has no element &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>La finestra Esegui non è disponibile.</source>
        <translation>The Run window is not available.</translation>
    </message>
</context>
<context>
    <name>MainFrmRecord</name>
    <message>
        <source>Non ci sono altri legami oltre a questa notizia.</source>
        <translation>No other record shares this link.</translation>
    </message>
</context>
<context>
    <name>MainFrmView</name>
    <message>
        <source>Contenuto dell&apos;elenco</source>
        <translation>What the list holds</translation>
    </message>
</context>
<context>
    <name>MarcExportServer</name>
    <message>
        <source>Una notizia non ha voci da esportare.</source>
        <translation>A record has no entries to export.</translation>
    </message>
    <message>
        <source>L&apos;elenco non può essere letto.</source>
        <translation>The list cannot be read.</translation>
    </message>
    <message>
        <source>Una voce non può essere letta.</source>
        <translation>An entry cannot be read.</translation>
    </message>
    <message>
        <source>Nessuna voce da esportare.</source>
        <translation>There are no entries to export.</translation>
    </message>
    <message>
        <source>Impossibile scrivere il file %1.txt: %2</source>
        <translation>The file %1.txt cannot be written: %2</translation>
    </message>
    <message>
        <source>Nessun insieme di notizie da esportare.</source>
        <translation>There is no set of records to export.</translation>
    </message>
    <message>
        <source>Il nome &quot;%1&quot; non è un nome di file.</source>
        <translation>The name &quot;%1&quot; is not a file name.</translation>
    </message>
    <message>
        <source>Nessuna cartella di esportazione.</source>
        <translation>There is no export folder.</translation>
    </message>
    <message>
        <source>La notizia non può essere esportata.</source>
        <translation>The record cannot be exported.</translation>
    </message>
    <message>
        <source>Una notizia non può essere esportata.</source>
        <translation>A record cannot be exported.</translation>
    </message>
    <message>
        <source>Nessuna notizia da esportare.</source>
        <translation>There are no records to export.</translation>
    </message>
    <message>
        <source>Impossibile scrivere i file %1: %2</source>
        <translation>The files %1 cannot be written: %2</translation>
    </message>
</context>
<context>
    <name>MessageDialogWidgets</name>
    <message>
        <source>Manca il sistema di finestre per mostrare il messaggio: </source>
        <translation>No window system to show the box: </translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Termina</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>MsgFrm</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Termina</source>
        <translation>Abort</translation>
    </message>
    <message>
        <source>Riprova</source>
        <translation>Retry</translation>
    </message>
    <message>
        <source>Ignora</source>
        <translation>Ignore</translation>
    </message>
    <message>
        <source>Sì</source>
        <translation>Yes</translation>
    </message>
    <message>
        <source>No</source>
        <translation>No</translation>
    </message>
    <message>
        <source>Nessuna finestra da mostrare</source>
        <translation>No window to show</translation>
    </message>
</context>
<context>
    <name>MsgFrmView</name>
    <message>
        <source>Manca il sistema di finestre per mostrare il messaggio: </source>
        <translation>No window system to show the box: </translation>
    </message>
</context>
<context>
    <name>PaneFailurePage</name>
    <message>
        <source>Il sito %1 non si trova: l&apos;indirizzo può essere sbagliato.</source>
        <translation>The site %1 cannot be found: the address may be wrong.</translation>
    </message>
    <message>
        <source>Il sito %1 non ha dato prova di essere quello che dice di essere.</source>
        <translation>The site %1 gave no proof that it is the site it says it is.</translation>
    </message>
    <message>
        <source>Il sito %1 non risponde. Riprova più tardi.</source>
        <translation>The site %1 does not answer. Try again later.</translation>
    </message>
    <message>
        <source>La pagina %1 non si può aprire.</source>
        <translation>The page %1 cannot be opened.</translation>
    </message>
    <message>
        <source>La pagina non si può aprire</source>
        <translation>The page cannot be opened</translation>
    </message>
    <message>
        <source>Errore %1 del motore delle pagine.</source>
        <translation>Page engine error %1.</translation>
    </message>
    <message>
        <source>Questo computer non è collegato alla rete: la pagina %1 non si può aprire.</source>
        <translation>This computer is not connected to the network: the page %1 cannot be opened.</translation>
    </message>
</context>
<context>
    <name>Password</name>
    <message>
        <source>Impossibile calcolare l&apos;hash della password (memoria esaurita).</source>
        <translation>Password hash failed (out of memory).</translation>
    </message>
</context>
<context>
    <name>PelRunDll</name>
    <message>
        <source>Impossibile determinare la cartella di installazione: la variabile HTMLPATH non indica un percorso completo.</source>
        <translation>The installation folder cannot be found: the variable HTMLPATH names no full path.</translation>
    </message>
    <message>
        <source>La cartella del programma &quot;%1&quot; non è un percorso completo.</source>
        <translation>The program&apos;s folder &quot;%1&quot; is not a full path.</translation>
    </message>
</context>
<context>
    <name>PrintFrm</name>
    <message>
        <source>la stampante predefinita</source>
        <translation>the default printer</translation>
    </message>
    <message>
        <source>Stampante: %1</source>
        <translation>Printer: %1</translation>
    </message>
    <message>
        <source>Carattere: %1, %2 punti</source>
        <translation>Font: %1, %2 points</translation>
    </message>
    <message>
        <source>File: %1</source>
        <translation>File: %1</translation>
    </message>
    <message>
        <source>Manca il nome del file: scriverne uno.</source>
        <translation>The file name is missing: type one.</translation>
    </message>
</context>
<context>
    <name>PrintFrmView</name>
    <message>
        <source>Stampa</source>
        <translation>Print</translation>
    </message>
</context>
<context>
    <name>PrinterQueue</name>
    <message>
        <source>La coda di stampa non ha accettato il lavoro.</source>
        <translation>The print queue did not take the job.</translation>
    </message>
    <message>
        <source>La coda di stampa non è riuscita.</source>
        <translation>The print queue failed.</translation>
    </message>
    <message>
        <source>Il servizio di stampa del sistema non è installato.</source>
        <translation>The system&apos;s print service is not installed.</translation>
    </message>
</context>
<context>
    <name>QRoveProgram</name>
    <message>
        <source>La finestra principale non può essere mostrata.</source>
        <translation>The main window cannot be shown.</translation>
    </message>
</context>
<context>
    <name>QueryArgRecord</name>
    <message>
        <source>Indice non compreso nell&apos;intervallo: la ricerca non ha l&apos;elenco delle righe.</source>
        <translation>Subscript out of range: the query has no rows array.</translation>
    </message>
    <message>
        <source>Overflow: %1.</source>
        <translation>Overflow: %1.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: un testo dove va un numero.</source>
        <translation>Type mismatch: a text where a number belongs.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: un valore di tipo %1 dove va un numero.</source>
        <translation>Type mismatch: a value of type %1 where a number belongs.</translation>
    </message>
    <message>
        <source>Overflow.</source>
        <translation>Overflow.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: un valore dove va un testo.</source>
        <translation>Type mismatch: a value where a text belongs.</translation>
    </message>
    <message>
        <source>Le righe compresse della ricerca finiscono prima (al byte %1 di %2).</source>
        <translation>The packed query rows end early (at byte %1 of %2).</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: %1 righe della ricerca.</source>
        <translation>Subscript out of range: %1 query rows.</translation>
    </message>
</context>
<context>
    <name>QueryBackFile</name>
    <message>
        <source>Indice non compreso nell&apos;intervallo: righe da %1.</source>
        <translation>Subscript out of range: rows from %1.</translation>
    </message>
    <message>
        <source>Overflow: un testo della riga %1 è troppo lungo.</source>
        <translation>Overflow: a text of row %1 is too long.</translation>
    </message>
    <message>
        <source>Lettura oltre la fine del file (byte %1 di %2).</source>
        <translation>Input past end of file (byte %1 of %2).</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: righe da %1 a %2.</source>
        <translation>Subscript out of range: rows %1 to %2.</translation>
    </message>
    <message>
        <source>Overflow.</source>
        <translation>Overflow.</translation>
    </message>
</context>
<context>
    <name>QueryFormString</name>
    <message>
        <source>Errore di sintassi nella query.</source>
        <translation>Syntax error in the query.</translation>
    </message>
    <message>
        <source>La riga %1 non ha né ST né MT.</source>
        <translation>Row %1 has neither ST nor MT.</translation>
    </message>
    <message>
        <source>La pagina non ha un elemento &quot;%1&quot; con un valore.</source>
        <translation>The page has no element &quot;%1&quot; with a value.</translation>
    </message>
    <message>
        <source>Overflow: riga &quot;%1&quot;.</source>
        <translation>Overflow: row &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Overflow: &quot;%1&quot;.</source>
        <translation>Overflow: &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>QueryPageFill</name>
    <message>
        <source>Operatore %1 della riga %2.</source>
        <translation>Connector %1 of row %2.</translation>
    </message>
    <message>
        <source>Confronto %1 della riga %2.</source>
        <translation>Comparison %1 of row %2.</translation>
    </message>
</context>
<context>
    <name>RecordTable</name>
    <message>
        <source>Record danneggiato: %1 al byte %2.</source>
        <translation>Damaged record: %1 at byte %2.</translation>
    </message>
    <message>
        <source>Overflow: la versione del record &quot;%1&quot; è fuori dall&apos;intervallo di 16 bit.</source>
        <translation>Overflow: the record version &quot;%1&quot; is outside the 16-bit range.</translation>
    </message>
    <message>
        <source>Nome o numero di file non valido: la tabella non è aperta.</source>
        <translation>Bad file name or number: the table is not open.</translation>
    </message>
    <message>
        <source>Il record %1 non è nel file degli indirizzi &quot;%2&quot;.</source>
        <translation>Record %1 is not in the address file &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>il record %1 ha la posizione %2, fuori dal file dei record</source>
        <translation>record %1 has the position %2, outside the record file</translation>
    </message>
    <message>
        <source>il record %1 di %2 byte va oltre la fine</source>
        <translation>record %1 of %2 bytes goes past the end</translation>
    </message>
    <message>
        <source>il record %1 ha il numero di campi %2</source>
        <translation>record %1 has the field count %2</translation>
    </message>
    <message>
        <source>il campo %1 del record %2 è tronco o ha una lunghezza negativa</source>
        <translation>field %1 of record %2 is cut or has a negative length</translation>
    </message>
    <message>
        <source>il record è tronco</source>
        <translation>the record is cut</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo.</source>
        <translation>Subscript out of range.</translation>
    </message>
    <message>
        <source>Overflow: il campo %1 non sta nel vecchio formato.</source>
        <translation>Overflow: field %1 does not fit the old layout.</translation>
    </message>
    <message>
        <source>File non trovato: %1</source>
        <translation>File not found: %1</translation>
    </message>
    <message>
        <source>il numero di campi è tronco</source>
        <translation>the field count is cut</translation>
    </message>
    <message>
        <source>un numero di campi negativo %1</source>
        <translation>a negative field count %1</translation>
    </message>
    <message>
        <source>%1 campi non possono stare in %2 byte</source>
        <translation>%1 fields cannot fit in %2 bytes</translation>
    </message>
    <message>
        <source>il campo %1 è tronco</source>
        <translation>field %1 is cut</translation>
    </message>
    <message>
        <source>il campo %1 ha una lunghezza negativa</source>
        <translation>field %1 has a negative length</translation>
    </message>
    <message>
        <source>il campo %1 va oltre la fine</source>
        <translation>field %1 goes past the end</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>il file non esiste</source>
        <translation>the file does not exist</translation>
    </message>
    <message>
        <source>è una cartella, non un file</source>
        <translation>it is a folder, not a file</translation>
    </message>
    <message>
        <source>il file non può essere letto (permesso negato)</source>
        <translation>the file cannot be read (permission denied)</translation>
    </message>
    <message>
        <source>non è impostato né &quot;URL&quot; né &quot;File&quot; della sezione &quot;QREGISTRY&quot;</source>
        <translation>neither &quot;URL&quot; nor &quot;File&quot; of section &quot;QREGISTRY&quot; is set</translation>
    </message>
    <message>
        <source>Nessuna connessione al registro nel file INI %1: %2.</source>
        <translation>No registry connection in the INI file %1: %2.</translation>
    </message>
    <message>
        <source>Impossibile leggere le credenziali del registro nel file INI: %1</source>
        <translation>The registry credentials of the INI file cannot be read: %1</translation>
    </message>
    <message>
        <source>Connessione al registro &quot;%1&quot;: sono gestiti solo i file di registro.</source>
        <translation>Registry connection &quot;%1&quot;: only registry files are supported.</translation>
    </message>
    <message>
        <source>Mancano i dati di accesso.</source>
        <translation>Missing login info.</translation>
    </message>
    <message>
        <source>Il profilo &quot;%1&quot; non è disponibile per l&apos;utente &quot;%2&quot;.</source>
        <translation>Profile &quot;%1&quot; is not available to user &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Non è disponibile una finestra di accesso.</source>
        <translation>No login window is available.</translation>
    </message>
    <message>
        <source>Manca la finestra di configurazione del client.</source>
        <translation>No client set-up dialog.</translation>
    </message>
    <message>
        <source>Nessun collegamento al server di ricerca &quot;%1&quot;.</source>
        <translation>No transport to the retrieval server &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Richiesta %1: non connesso al server di ricerca.</source>
        <translation>Request %1: not connected to the retrieval server.</translation>
    </message>
    <message>
        <source>Manca l&apos;archivio dei file remoti.</source>
        <translation>No remote file store.</translation>
    </message>
    <message>
        <source>Nome utente o password errati.</source>
        <translation>Wrong user name or password.</translation>
    </message>
    <message>
        <source>Database &quot;%1&quot; non trovato.</source>
        <translation>Database &quot;%1&quot; not found.</translation>
    </message>
    <message>
        <source>Errore %1</source>
        <translation>Error %1</translation>
    </message>
</context>
<context>
    <name>RegistryLoader</name>
    <message>
        <source>membro obbligatorio mancante</source>
        <translation>required member missing</translation>
    </message>
    <message>
        <source>è atteso un testo</source>
        <translation>a text is expected</translation>
    </message>
    <message>
        <source>non deve essere vuoto</source>
        <translation>must not be empty</translation>
    </message>
    <message>
        <source>è atteso un numero</source>
        <translation>a number is expected</translation>
    </message>
    <message>
        <source>è atteso un numero fino a %1</source>
        <translation>a number up to %1 is expected</translation>
    </message>
    <message>
        <source>è atteso un numero da %1 a %2</source>
        <translation>a number from %1 to %2 is expected</translation>
    </message>
    <message>
        <source>è atteso un numero intero</source>
        <translation>a whole number is expected</translation>
    </message>
    <message>
        <source>è atteso un numero intero da %1 a %2</source>
        <translation>a whole number from %1 to %2 is expected</translation>
    </message>
    <message>
        <source>è atteso true o false</source>
        <translation>true or false is expected</translation>
    </message>
    <message>
        <source>è attesa una lista [ … ]</source>
        <translation>a list [ … ] is expected</translation>
    </message>
    <message>
        <source>è atteso un oggetto { … }</source>
        <translation>an object { … } is expected</translation>
    </message>
    <message>
        <source>è atteso un testo non vuoto</source>
        <translation>a non-empty text is expected</translation>
    </message>
    <message>
        <source>membro sconosciuto</source>
        <translation>unknown member</translation>
    </message>
    <message>
        <source>la lingua &quot;%1&quot; non è in Languages</source>
        <translation>language &quot;%1&quot; is not in Languages</translation>
    </message>
    <message>
        <source>chiave vuota</source>
        <translation>empty key</translation>
    </message>
    <message>
        <source>è atteso come chiave un numero di messaggio</source>
        <translation>a message number is expected as key</translation>
    </message>
    <message>
        <source>è atteso un testo o un oggetto di testi per lingua</source>
        <translation>a text or an object of texts by language is expected</translation>
    </message>
    <message>
        <source>chiave data due volte (le chiavi si confrontano senza distinguere maiuscole e minuscole)</source>
        <translation>key given twice (keys compare without case)</translation>
    </message>
    <message>
        <source>è atteso un nome di file</source>
        <translation>a file name is expected</translation>
    </message>
    <message>
        <source>il file &quot;%1&quot; non esiste</source>
        <translation>file &quot;%1&quot; does not exist</translation>
    </message>
    <message>
        <source>il file &quot;%1&quot; non esiste nella cartella dei file %2</source>
        <translation>file &quot;%1&quot; does not exist in the files folder %2</translation>
    </message>
    <message>
        <source>è atteso un nome di file o un oggetto di file per lingua</source>
        <translation>a file name or an object of files by language is expected</translation>
    </message>
    <message>
        <source>è atteso un oggetto carattere { &quot;Name&quot;: …, &quot;Size&quot;: … }</source>
        <translation>a font object { &quot;Name&quot;: …, &quot;Size&quot;: … } is expected</translation>
    </message>
    <message>
        <source>è atteso un hash della password fatto da qr-pwhash, mai la password stessa</source>
        <translation>a password hash made by qr-pwhash is expected, never the password itself</translation>
    </message>
    <message>
        <source>&quot;%1&quot; è definito due volte</source>
        <translation>&quot;%1&quot; is defined twice</translation>
    </message>
    <message>
        <source>è atteso un codice di pulsante o un oggetto { &quot;Code&quot;: … }</source>
        <translation>a button code or an object { &quot;Code&quot;: … } is expected</translation>
    </message>
    <message>
        <source>codice di pulsante vuoto</source>
        <translation>empty button code</translation>
    </message>
    <message>
        <source>è atteso il nome di una definizione</source>
        <translation>the name of a definition is expected</translation>
    </message>
    <message>
        <source>è atteso un oggetto { &quot;Tag&quot;: … }</source>
        <translation>an object { &quot;Tag&quot;: … } is expected</translation>
    </message>
    <message>
        <source>il campo %1 è definito due volte</source>
        <translation>field %1 is defined twice</translation>
    </message>
    <message>
        <source>serve almeno un formato</source>
        <translation>at least one format is needed</translation>
    </message>
    <message>
        <source>è atteso un nome di filtro o { &quot;Name&quot;: …, &quot;Flags&quot;: … }</source>
        <translation>a filter name or { &quot;Name&quot;: …, &quot;Flags&quot;: … } is expected</translation>
    </message>
    <message>
        <source>serve almeno un campo</source>
        <translation>at least one field is needed</translation>
    </message>
    <message>
        <source>%1 &quot;%2&quot; inesistente</source>
        <translation>no %1 named &quot;%2&quot;</translation>
    </message>
    <message>
        <source>definizione</source>
        <translation>definition</translation>
    </message>
    <message>
        <source>pulsante</source>
        <translation>button</translation>
    </message>
    <message>
        <source>pagina</source>
        <translation>page</translation>
    </message>
    <message>
        <source>tabella di ordinamento</source>
        <translation>sort table</translation>
    </message>
    <message>
        <source>lista</source>
        <translation>browse</translation>
    </message>
    <message>
        <source>indice</source>
        <translation>index</translation>
    </message>
    <message>
        <source>menu</source>
        <translation>menu</translation>
    </message>
    <message>
        <source>tabella dei record</source>
        <translation>record table</translation>
    </message>
    <message>
        <source>filtro</source>
        <translation>filter</translation>
    </message>
    <message>
        <source>radice</source>
        <translation>stem</translation>
    </message>
    <message>
        <source>definizione di ordinamento</source>
        <translation>sort definition</translation>
    </message>
    <message>
        <source>nome di operazione sugli insiemi</source>
        <translation>set-operation name</translation>
    </message>
    <message>
        <source>tabella di traduzione</source>
        <translation>translation table</translation>
    </message>
    <message>
        <source>è atteso un testo (&quot;&quot; toglie la parola)</source>
        <translation>a text is expected (&quot;&quot; drops the word)</translation>
    </message>
    <message>
        <source>è atteso un orario &quot;HH:MM&quot;, non &quot;%1&quot;</source>
        <translation>a time &quot;HH:MM&quot; is expected, not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>&quot;%1&quot; è letto come nessun orario di chiusura: le sessioni non si chiudono a mezzanotte (&quot;&quot; dice lo stesso senza questo avviso)</source>
        <translation>&quot;%1&quot; is read as no closing time: the sessions do not close at midnight (&quot;&quot; says the same without this warning)</translation>
    </message>
    <message>
        <source>è atteso un numero a 16 bit</source>
        <translation>a 16-bit number is expected</translation>
    </message>
    <message>
        <source>riga %1, colonna %2</source>
        <translation>line %1, column %2</translation>
    </message>
    <message>
        <source>%1: non si può leggere (%2)</source>
        <translation>%1: cannot be read (%2)</translation>
    </message>
    <message>
        <source>%1: non è un documento JSON (%2: %3)</source>
        <translation>%1: not a JSON document (%2: %3)</translation>
    </message>
    <message>
        <source>%1: il documento deve essere un oggetto { … }</source>
        <translation>%1: the document must be an object { … }</translation>
    </message>
    <message>
        <source>è noto solo il formato 1</source>
        <translation>only format 1 is known</translation>
    </message>
    <message>
        <source>serve almeno una lingua</source>
        <translation>at least one language is needed</translation>
    </message>
    <message>
        <source>è atteso un ProgID</source>
        <translation>a ProgID is expected</translation>
    </message>
    <message>
        <source>serve almeno un database</source>
        <translation>at least one database is needed</translation>
    </message>
    <message>
        <source>serve almeno un profilo</source>
        <translation>at least one profile is needed</translation>
    </message>
    <message>
        <source>nessun profilo di nome &quot;%1&quot;</source>
        <translation>no profile named &quot;%1&quot;</translation>
    </message>
    <message>
        <source>nessun database di nome &quot;%1&quot;</source>
        <translation>no database named &quot;%1&quot;</translation>
    </message>
    <message>
        <source>le liste si aprono l&apos;una dall&apos;altra senza fine: %1</source>
        <translation>the lists open one another without end: %1</translation>
    </message>
</context>
<context>
    <name>RemoteFileStore</name>
    <message>
        <source>Impossibile creare la cartella di &quot;%1&quot;.</source>
        <translation>Cannot create the folder of &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Impossibile scrivere &quot;%1&quot;: %2</source>
        <translation>Cannot write &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>File remoto &quot;%1&quot; non trovato.</source>
        <translation>Remote file &quot;%1&quot; not found.</translation>
    </message>
    <message>
        <source>File remoto &quot;%1&quot;: %2</source>
        <translation>Remote file &quot;%1&quot;: %2</translation>
    </message>
</context>
<context>
    <name>RemoteIndexReader</name>
    <message>
        <source>Il server di ricerca ha risposto alla richiesta %1 con %2 righe, dove ne possono stare da 0 a %3.</source>
        <translation>The retrieval server answered request %1 with %2 rows, where 0 to %3 can be.</translation>
    </message>
    <message>
        <source>Il server di ricerca ha dato alla chiave %1 il conteggio %2.</source>
        <translation>The retrieval server gave key %1 a count of %2.</translation>
    </message>
    <message>
        <source>Il server di ricerca ha dato all&apos;indice &quot;%1&quot; un numero di chiavi di %2.</source>
        <translation>The retrieval server gave the index &quot;%1&quot; a key count of %2.</translation>
    </message>
    <message>
        <source>Il server di ricerca ha lasciato senza risposta la chiave %1 della memoria delle righe.</source>
        <translation>The retrieval server left key %1 of the row cache without an answer.</translation>
    </message>
    <message>
        <source>Il server di ricerca ha mandato %1 byte di occorrenze per la chiave %2, il cui conteggio %3 ne richiede %4.</source>
        <translation>The retrieval server sent %1 bytes of occurrences for key %2, whose count %3 needs %4.</translation>
    </message>
</context>
<context>
    <name>RemoteRequest</name>
    <message>
        <source>La risposta del server di ricerca alla richiesta %1 non ha il campo %2.</source>
        <translation>The retrieval server&apos;s reply to request %1 has no field %2.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: il campo %1 della risposta del server di ricerca alla richiesta %2 non è un numero.</source>
        <translation>Type mismatch: field %1 of the retrieval server&apos;s reply to request %2 is not a number.</translation>
    </message>
    <message>
        <source>Overflow: il campo %1 della risposta del server di ricerca alla richiesta %2 contiene %3.</source>
        <translation>Overflow: field %1 of the retrieval server&apos;s reply to request %2 holds %3.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: il campo %1 della risposta del server di ricerca alla richiesta %2 non è un testo.</source>
        <translation>Type mismatch: field %1 of the retrieval server&apos;s reply to request %2 is not a text.</translation>
    </message>
</context>
<context>
    <name>RemoteTransport</name>
    <message>
        <source>Non è indicato un server di ricerca.</source>
        <translation>No retrieval server named.</translation>
    </message>
    <message>
        <source>Richiesta %1 inviata senza connessione.</source>
        <translation>Request %1 sent while not connected.</translation>
    </message>
</context>
<context>
    <name>SaveScreenFrm</name>
    <message>
        <source>La finestra di accesso non è disponibile.</source>
        <translation>The login form is not available.</translation>
    </message>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Errore imprevisto.</source>
        <translation>Unexpected failure.</translation>
    </message>
</context>
<context>
    <name>ScriptChannel</name>
    <message>
        <source>Memoria esaurita</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Errore imprevisto.</source>
        <translation>Unexpected failure.</translation>
    </message>
    <message>
        <source>Il programma attende una risposta: riprovare al termine.</source>
        <translation>The program is waiting for an answer: try again when it is done.</translation>
    </message>
    <message>
        <source>Questa pagina non può usare il programma.</source>
        <translation>This page may not use the program.</translation>
    </message>
    <message>
        <source>Oggetto non più disponibile.</source>
        <translation>The object is no longer available.</translation>
    </message>
    <message>
        <source>%1 non ha il membro %2.</source>
        <translation>%1 has no member %2.</translation>
    </message>
    <message>
        <source>%1: errore %2 (%3).</source>
        <translation>%1: error %2 (%3).</translation>
    </message>
    <message>
        <source>Il programma è occupato (una ricerca è in corso): riprovare al termine.</source>
        <translation>The program is busy (a search is running): try again when it ends.</translation>
    </message>
    <message>
        <source>Classe sconosciuta: %1</source>
        <translation>Unknown class: %1</translation>
    </message>
    <message>
        <source>Impossibile creare %1.</source>
        <translation>Cannot create %1.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente (argomento %1 di %2.%3).</source>
        <translation>Type mismatch (argument %1 of %2.%3).</translation>
    </message>
</context>
<context>
    <name>ScriptControl</name>
    <message>
        <source>Impossibile avviare il motore di script %1: %2</source>
        <translation>The script engine %1 cannot be started: %2</translation>
    </message>
    <message>
        <source>Il motore di script si è fermato durante l&apos;avvio.</source>
        <translation>The script engine stopped while starting.</translation>
    </message>
    <message>
        <source>Il motore di script ha rifiutato il valore %1.</source>
        <translation>The script engine refused the value %1.</translation>
    </message>
    <message>
        <source>Nome di variabile non valido: %1</source>
        <translation>Invalid variable name: %1</translation>
    </message>
    <message>
        <source>Lo script è durato troppo ed è stato interrotto.</source>
        <translation>The script ran too long and was interrupted.</translation>
    </message>
    <message>
        <source>Lo script ha chiesto più memoria dei %1 MB che può usare ed è stato fermato.</source>
        <translation>The script needed more memory than the %1 MB it may use and was stopped.</translation>
    </message>
</context>
<context>
    <name>SearchLimits</name>
    <message>
        <source>Una riga della ricerca può contenere al massimo %1 parole e %2 caratteri: accorciarla e ripetere la ricerca.</source>
        <translation>A row of a search may hold at most %1 words and %2 characters: shorten it and search again.</translation>
    </message>
</context>
<context>
    <name>SecretInput</name>
    <message>
        <source>avviso</source>
        <translation>warning</translation>
    </message>
    <message>
        <source>Testo</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Di nuovo</source>
        <translation>Again</translation>
    </message>
    <message>
        <source>I due testi sono diversi.</source>
        <translation>The two texts differ.</translation>
    </message>
    <message>
        <source>Testo vuoto: rifiutato.</source>
        <translation>Empty text refused.</translation>
    </message>
    <message>
        <source>Impossibile leggere il file INI %1.</source>
        <translation>The INI file %1 cannot be read.</translation>
    </message>
</context>
<context>
    <name>ServerErrors</name>
    <message>
        <source>Nella richiesta %1 manca il campo %2.</source>
        <translation>Request %1 has no field %2.</translation>
    </message>
    <message>
        <source>Tipo non corrispondente: il campo %1 della richiesta %2 non è %3.</source>
        <translation>Type mismatch: field %1 of request %2 is not %3.</translation>
    </message>
    <message>
        <source>Nome di file non valido: &quot;%1&quot; non è un file che il server distribuisce.</source>
        <translation>Bad file name: &quot;%1&quot; is not a file the server hands out.</translation>
    </message>
    <message>
        <source>Nome di file non valido: &quot;%1&quot; non è un file della banca dati &quot;%2&quot;.</source>
        <translation>Bad file name: &quot;%1&quot; is no file of the database &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Il catalogo %1 è stato ricostruito da quando questa sessione ha cominciato a leggerlo: ripetere la ricerca.</source>
        <translation>The catalogue %1 was rebuilt since this session began reading it: search again.</translation>
    </message>
    <message>
        <source>Il server di ricerca non ha potuto rispondere alla richiesta %1 (%2): errore %3.</source>
        <translation>The retrieval server could not answer request %1 (%2): error %3.</translation>
    </message>
    <message>
        <source>Il server di ricerca non risponde alla richiesta %1.</source>
        <translation>The retrieval server does not answer request %1.</translation>
    </message>
    <message>
        <source>La richiesta %1 chiede %2 voci.</source>
        <translation>Request %1 asks for %2 keys.</translation>
    </message>
    <message>
        <source>La richiesta %1 di %2 byte è più grande di %3 byte.</source>
        <translation>Request %1 of %2 bytes is larger than %3 bytes.</translation>
    </message>
    <message>
        <source>La ricerca è troppo onerosa: è durata più di %1 s. Cercare con meno parole o con parole più lunghe.</source>
        <translation>The search is too costly: it ran longer than %1 s. Search with fewer or longer words.</translation>
    </message>
    <message>
        <source>Il server di ricerca non distribuisce file di configurazione.</source>
        <translation>The retrieval server hands out no configuration files.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; è più grande di %2 byte.</source>
        <translation>The file &quot;%1&quot; is larger than %2 bytes.</translation>
    </message>
    <message>
        <source>Il server di ricerca non può leggere il file &quot;%1&quot;.</source>
        <translation>The retrieval server cannot read the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>La richiesta %1 non è riuscita.</source>
        <translation>Request %1 failed.</translation>
    </message>
    <message>
        <source>un testo</source>
        <translation>a text</translation>
    </message>
    <message>
        <source>un numero</source>
        <translation>a number</translation>
    </message>
    <message>
        <source>Il server di ricerca non ha la banca dati &quot;%1&quot;.</source>
        <translation>The retrieval server has no database &quot;%1&quot;.</translation>
    </message>
</context>
<context>
    <name>SetFile</name>
    <message>
        <source>Impossibile scrivere il file dell&apos;insieme dei numeri di record %1: %2</source>
        <translation>Cannot write the record-number set file %1: %2</translation>
    </message>
    <message>
        <source>Impossibile leggere il file dell&apos;insieme dei numeri di record %1: %2</source>
        <translation>Cannot read the record-number set file %1: %2</translation>
    </message>
    <message>
        <source>non è un file normale.</source>
        <translation>it is not a regular file.</translation>
    </message>
    <message>
        <source>è più grande di quanto possa essere un file di un insieme di numeri di record.</source>
        <translation>it is larger than a record-number set file can be.</translation>
    </message>
    <message>
        <source>Memoria esaurita leggendo il file dell&apos;insieme dei numeri di record %1.</source>
        <translation>Out of memory reading the record-number set file %1.</translation>
    </message>
</context>
<context>
    <name>SetFilePlaces</name>
    <message>
        <source>File di insieme fuori dalla cartella dei filtri: %1</source>
        <translation>Set file outside the filters folder: %1</translation>
    </message>
    <message>
        <source>File di insieme fuori dalle cartelle temporanea, dei filtri e di esportazione: %1</source>
        <translation>Set file outside the temp, filters and export folders: %1</translation>
    </message>
    <message>
        <source>File di insieme che non è un file normale: %1</source>
        <translation>Set file that is not a regular file: %1</translation>
    </message>
    <message>
        <source>Il file %1 non è un file di insieme.</source>
        <translation>The file %1 is no set file.</translation>
    </message>
</context>
<context>
    <name>SetSaveFrm</name>
    <message>
        <source>Import di un filtro da file</source>
        <translation>Load a set from a file</translation>
    </message>
    <message>
        <source>Export dell&apos;insieme attuale su file</source>
        <translation>Write the current set to a file</translation>
    </message>
    <message>
        <source>Salva l&apos;insieme attuale</source>
        <translation>Save the current set</translation>
    </message>
    <message>
        <source>Filtri di Sorbela</source>
        <translation>Saved sets</translation>
    </message>
    <message>
        <source>Tutti i file</source>
        <translation>All files</translation>
    </message>
    <message>
        <source>Non è stato indicato un nome di file valido.</source>
        <translation>No valid file name was given.</translation>
    </message>
    <message>
        <source>Il file %1 non esiste.</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <source>Il file %1 esiste già: si vuole che sia sovrascritto?</source>
        <translation>The file %1 already exists: do you want to replace it?</translation>
    </message>
    <message>
        <source>E&apos; necessario specificare un nome.</source>
        <translation>A name is needed.</translation>
    </message>
    <message>
        <source>Esiste già un insieme con il nome %1</source>
        <translation>There is already a set named %1</translation>
    </message>
    <message>
        <source>Impossibile mostrare la finestra.</source>
        <translation>The dialog cannot be shown.</translation>
    </message>
    <message>
        <source>Il database degli insiemi salvati non è aperto.</source>
        <translation>The saved sets database is not open.</translation>
    </message>
</context>
<context>
    <name>SetSaveFrmView</name>
    <message>
        <source>Nome:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>S&amp;foglia</source>
        <translation>&amp;Browse</translation>
    </message>
    <message>
        <source>Descrizione:</source>
        <translation>Description:</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>SetopsFrm</name>
    <message>
        <source>Torna alla lista con l&apos;insieme attuale</source>
        <translation>Back to the list with the current set</translation>
    </message>
    <message>
        <source>Torna alla lista con l&apos;insieme originario</source>
        <translation>Back to the list with the original set</translation>
    </message>
    <message>
        <source>Carica gli insiemi selezionati</source>
        <translation>Load the selected sets</translation>
    </message>
    <message>
        <source>Modifica la descrizione</source>
        <translation>Change the description</translation>
    </message>
    <message>
        <source>Salva l&apos;insieme attuale</source>
        <translation>Save the current set</translation>
    </message>
    <message>
        <source>Cancella gli insiemi selezionati</source>
        <translation>Delete the selected sets</translation>
    </message>
    <message>
        <source>Rimuovi gli insiemi scaduti</source>
        <translation>Remove the expired sets</translation>
    </message>
    <message>
        <source>OR con l&apos;insieme attuale</source>
        <translation>OR with the current set</translation>
    </message>
    <message>
        <source>AND con l&apos;insieme attuale</source>
        <translation>AND with the current set</translation>
    </message>
    <message>
        <source>XOR con l&apos;insieme attuale</source>
        <translation>XOR with the current set</translation>
    </message>
    <message>
        <source>EXCL con l&apos;insieme attuale</source>
        <translation>EXCL from the current set</translation>
    </message>
    <message>
        <source>Carica un insieme da file</source>
        <translation>Load a set from a file</translation>
    </message>
    <message>
        <source>Esporta l&apos;insieme su file</source>
        <translation>Write the set to a file</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Insieme originale ottenuto dalla ricerca</source>
        <translation>Original set, from the search</translation>
    </message>
    <message>
        <source>Nessun insieme valido selezionato.</source>
        <translation>No valid set selected.</translation>
    </message>
    <message>
        <source>[Ottenuto dal caricamento di più insiemi]</source>
        <translation>[From loading several sets]</translation>
    </message>
    <message>
        <source>%1 fra l&apos;insieme precedente e %2</source>
        <translation>%1 of the previous set and %2</translation>
    </message>
    <message>
        <source>[Ottenuto dal caricamento (%1) di più insiemi]</source>
        <translation>[From loading (%1) several sets]</translation>
    </message>
    <message>
        <source>Nessun insieme selezionato.</source>
        <translation>No set selected.</translation>
    </message>
    <message>
        <source>Confermi la cancellazione di %1 insieme/i?</source>
        <translation>Delete %1 set(s)?</translation>
    </message>
    <message>
        <source>Nessun insieme scaduto.</source>
        <translation>No expired set.</translation>
    </message>
    <message>
        <source>Confermi la cancellazione di %1 insiemi scaduti?</source>
        <translation>Delete %1 expired sets?</translation>
    </message>
    <message>
        <source>Il filtro %1 non è compatibile con l&apos;insieme attuale.</source>
        <translation>The set in %1 does not fit the current set.</translation>
    </message>
    <message>
        <source>Insieme caricato dal file %1</source>
        <translation>Set loaded from the file %1</translation>
    </message>
    <message>
        <source>L&apos;insieme attuale è vuoto.</source>
        <translation>The current set is empty.</translation>
    </message>
    <message>
        <source>Operazioni sugli insiemi</source>
        <translation>Saved sets</translation>
    </message>
    <message>
        <source>Usa</source>
        <translation>Use</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Carica</source>
        <translation>Load</translation>
    </message>
    <message>
        <source>Descrivi</source>
        <translation>Describe</translation>
    </message>
    <message>
        <source>Salva</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Elimina</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Scaduti</source>
        <translation>Expired</translation>
    </message>
    <message>
        <source>O</source>
        <translation>OR</translation>
    </message>
    <message>
        <source>E</source>
        <translation>AND</translation>
    </message>
    <message>
        <source>O esclusivo</source>
        <translation>XOR</translation>
    </message>
    <message>
        <source>Escludi</source>
        <translation>Exclude</translation>
    </message>
    <message>
        <source>Da file</source>
        <translation>From file</translation>
    </message>
    <message>
        <source>Su file</source>
        <translation>To file</translation>
    </message>
    <message>
        <source>Aiuto</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Impossibile mostrare la finestra.</source>
        <translation>The dialog cannot be shown.</translation>
    </message>
    <message>
        <source>Nessun database è aperto.</source>
        <translation>No database is open.</translation>
    </message>
    <message>
        <source>Il database non ha l&apos;indice %1.</source>
        <translation>The database has no index %1.</translation>
    </message>
    <message>
        <source>Il file dell&apos;indice %1 non esiste.</source>
        <translation>The index file %1 does not exist.</translation>
    </message>
    <message>
        <source>Operazione sugli insiemi sconosciuta: </source>
        <translation>Unknown set operation </translation>
    </message>
</context>
<context>
    <name>SetopsFrmView</name>
    <message>
        <source>Insieme attuale:</source>
        <translation>Current set:</translation>
    </message>
    <message>
        <source>Elementi:</source>
        <translation>Items:</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Descrizione</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Data</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Elementi</source>
        <translation>Items</translation>
    </message>
</context>
<context>
    <name>ShellFrm</name>
    <message>
        <source>Manca l&apos;archivio delle impostazioni.</source>
        <translation>No settings store.</translation>
    </message>
</context>
<context>
    <name>SortTable</name>
    <message>
        <source>Membro sconosciuto &quot;%1&quot; in una tabella di ordinamento.</source>
        <translation>Unknown member &quot;%1&quot; in a sort table.</translation>
    </message>
    <message>
        <source>La base di una tabella di ordinamento deve essere &quot;identity&quot; o &quot;default&quot;.</source>
        <translation>A sort table&apos;s base must be &quot;identity&quot; or &quot;default&quot;.</translation>
    </message>
    <message>
        <source>La mappa di una tabella di ordinamento deve essere un oggetto.</source>
        <translation>A sort table&apos;s map must be an object.</translation>
    </message>
    <message>
        <source>I codici di ordinamento di &quot;%1&quot; devono essere un testo.</source>
        <translation>The sort codes of &quot;%1&quot; must be a text.</translation>
    </message>
    <message>
        <source>Gli spazi di una tabella di ordinamento devono essere &quot;keep&quot;, &quot;collapse&quot; o &quot;collapse-trim&quot;.</source>
        <translation>A sort table&apos;s blanks must be &quot;keep&quot;, &quot;collapse&quot; or &quot;collapse-trim&quot;.</translation>
    </message>
</context>
<context>
    <name>TableDef</name>
    <message>
        <source>Elenco delle immagini &quot;%1&quot;: %2</source>
        <translation>Image list &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>La cartella delle immagini &quot;%1&quot; è fuori dalla cartella delle immagini.</source>
        <translation>Image folder &quot;%1&quot; lies outside the image folder.</translation>
    </message>
</context>
<context>
    <name>TcpTransport</name>
    <message>
        <source>non esiste</source>
        <translation>does not exist</translation>
    </message>
    <message>
        <source>è una cartella, non un file</source>
        <translation>is a folder, not a file</translation>
    </message>
    <message>
        <source>non è un file</source>
        <translation>it is not a file</translation>
    </message>
    <message>
        <source>non può essere letto (permesso negato)</source>
        <translation>cannot be read (permission denied)</translation>
    </message>
    <message>
        <source>La postazione non può chiedere TLS: il file &quot;%1&quot; (&quot;%2&quot; della sezione &quot;QRSERVER&quot; nel file INI) %3.</source>
        <translation>The workstation cannot ask for TLS: the file &quot;%1&quot; (&quot;%2&quot; of section &quot;QRSERVER&quot; in the INI file) %3.</translation>
    </message>
    <message>
        <source>chiede il certificato della postazione, e nessuno è impostato (&quot;Certificate&quot; e &quot;PrivateKey&quot; della sezione &quot;QRSERVER&quot; nel file INI)%1.</source>
        <translation>asks for the workstation&apos;s certificate, and none is set (&quot;Certificate&quot; and &quot;PrivateKey&quot; of section &quot;QRSERVER&quot; in the INI file)%1.</translation>
    </message>
    <message>
        <source>ha rifiutato il certificato della postazione &quot;%1&quot; (&quot;Certificate&quot; della sezione &quot;QRSERVER&quot; nel file INI): non è di una delle autorità che il server accetta%2.</source>
        <translation>refused the workstation&apos;s certificate &quot;%1&quot; (&quot;Certificate&quot; of section &quot;QRSERVER&quot; in the INI file): it is not one of the authorities the server accepts%2.</translation>
    </message>
    <message>
        <source>%1, interrogato sulla data di un file,</source>
        <translation>%1, asked for a file date,</translation>
    </message>
    <message>
        <source>%1, interrogato per un file,</source>
        <translation>%1, asked for a file,</translation>
    </message>
    <message>
        <source>%1, alla richiesta %2,</source>
        <translation>%1, asked request %2,</translation>
    </message>
    <message>
        <source>Non è indicato un server di ricerca.</source>
        <translation>No retrieval server is named.</translation>
    </message>
    <message>
        <source>Il server di ricerca &quot;%1&quot; non ha un indirizzo della forma host:porta (&quot;Address&quot; della sezione &quot;QRSERVER&quot; nel file INI).</source>
        <translation>The retrieval server &quot;%1&quot; has no address of the form host:port (&quot;Address&quot; of section &quot;QRSERVER&quot; in the INI file).</translation>
    </message>
    <message>
        <source>nessun certificato in &quot;%1&quot; (CaCertificates)</source>
        <translation>no certificate in &quot;%1&quot; (CaCertificates)</translation>
    </message>
    <message>
        <source>impossibile leggere il certificato della postazione &quot;%1&quot; o la sua chiave &quot;%2&quot;</source>
        <translation>the workstation&apos;s certificate &quot;%1&quot; or its key &quot;%2&quot; cannot be read</translation>
    </message>
    <message>
        <source>nessuna connessione TLS entro %1 ms</source>
        <translation>no TLS connection within %1 ms</translation>
    </message>
    <message>
        <source>nessuna connessione entro %1 ms</source>
        <translation>no connection within %1 ms</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 non è raggiungibile: %2.</source>
        <translation>The retrieval server %1 cannot be reached: %2.</translation>
    </message>
    <message>
        <source>Richiesta %1: non connesso al server di ricerca.</source>
        <translation>Request %1: not connected to the retrieval server.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha chiuso la connessione prima di rispondere.</source>
        <translation>The retrieval server %1 closed the connection before answering.</translation>
    </message>
    <message>
        <source>Impossibile mandare la richiesta al server di ricerca %1: %2.</source>
        <translation>The retrieval server %1 could not be sent the request: %2.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 non ha preso la richiesta entro %2 ms.</source>
        <translation>The retrieval server %1 took no request within %2 ms.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha risposto con dati che non sono una risposta di un server di ricerca.</source>
        <translation>The retrieval server %1 answered with data that is not a reply of a retrieval server.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha risposto con una lunghezza impossibile (%2 byte; se ne accettano da 4 a %3).</source>
        <translation>The retrieval server %1 answered with a reply of a length that cannot be (%2 bytes; 4 to %3 are accepted).</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 %2</source>
        <translation>The retrieval server %1 %2</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha chiuso la connessione a metà della risposta (sono arrivati %2 byte di %3).</source>
        <translation>The retrieval server %1 closed the connection in the middle of its answer (%2 of %3 bytes came).</translation>
    </message>
    <message>
        <source>almeno %1</source>
        <translation>at least %1</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 non ha dato una risposta completa entro %2 ms.</source>
        <translation>The retrieval server %1 gave no complete answer within %2 ms.</translation>
    </message>
    <message>
        <source>Impossibile leggere la risposta del server di ricerca %1: %2.</source>
        <translation>The retrieval server %1 could not be read: %2.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha mandato più di una risposta.</source>
        <translation>The retrieval server %1 sent more than one answer.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha risposto con un errore: %2</source>
        <translation>The retrieval server %1 answered with an error: %2</translation>
    </message>
    <message>
        <source>Il server di ricerca non ha dato la data del file &quot;%1&quot;.</source>
        <translation>The retrieval server gave no date for the file &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>La risposta del server di ricerca per il file &quot;%1&quot; è danneggiata.</source>
        <translation>The retrieval server&apos;s answer for the file &quot;%1&quot; is damaged.</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 non ha annunciato altri byte.</source>
        <translation>The retrieval server %1 announced no more bytes.</translation>
    </message>
    <message>
        <source>La risposta del server di ricerca %1 non è stata letta tutta.</source>
        <translation>The answer of the retrieval server %1 was not read whole.</translation>
    </message>
    <message>
        <source>La risposta del server di ricerca per il file &quot;%1&quot; è danneggiata: annuncia %2 byte del file e ne porta %3.</source>
        <translation>The retrieval server&apos;s answer for the file &quot;%1&quot; is damaged: it announces %2 bytes of the file and carries %3.</translation>
    </message>
    <message>
        <source>Il certificato del server di ricerca %1 non porta il nome &quot;%2&quot; con cui la postazione lo chiama, ma %3: &quot;ServerName&quot; della sezione &quot;QRSERVER&quot; nel file INI deve dire uno di questi nomi (senza &quot;ServerName&quot;, il nome di &quot;Address&quot;).</source>
        <translation>The certificate of the retrieval server %1 does not carry the name &quot;%2&quot; the workstation calls it by, but %3: &quot;ServerName&quot; of section &quot;QRSERVER&quot; in the INI file must give one of these names (without &quot;ServerName&quot;, the name of &quot;Address&quot;).</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 risponde, ma la postazione non accetta il suo certificato: %2 (&quot;CaCertificates&quot; della sezione &quot;QRSERVER&quot; nel file INI nomina le autorità accettate; senza, quelle del sistema).</source>
        <translation>The retrieval server %1 answers, but the workstation does not accept its certificate: %2 (&quot;CaCertificates&quot; of section &quot;QRSERVER&quot; in the INI file names the authorities accepted; without it, the system&apos;s).</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 risponde, ma non con TLS: &quot;Tls&quot; della sezione &quot;QRSERVER&quot; nel file INI chiede TLS, e il server non ha un certificato (&quot;Certificate&quot; della sua sezione &quot;QRSERVE&quot;). Con TLS da entrambe le parti, o da nessuna, la connessione riesce (%2).</source>
        <translation>The retrieval server %1 answers, but not with TLS: &quot;Tls&quot; of section &quot;QRSERVER&quot; in the INI file asks for TLS, and the server has no certificate (&quot;Certificate&quot; of its section &quot;QRSERVE&quot;). With TLS on both sides, or on neither, the connection succeeds (%2).</translation>
    </message>
    <message>
        <source>Il server di ricerca %1 ha chiuso la connessione prima di rispondere: se il server ha un certificato, parla solo TLS, e la postazione deve chiederlo (&quot;Tls=1&quot; della sezione &quot;QRSERVER&quot; nel file INI, che ora non lo chiede).</source>
        <translation>The retrieval server %1 closed the connection before answering: a server with a certificate speaks TLS only, and the workstation must ask for it (&quot;Tls=1&quot; of section &quot;QRSERVER&quot; in the INI file, which does not ask for it now).</translation>
    </message>
</context>
<context>
    <name>ToolbarFaces</name>
    <message>
        <source>Il pulsante &quot;%1&quot; ha il codice di comando &quot;%2&quot;, che non ha un&apos;icona.</source>
        <translation>The button &quot;%1&quot; has the command code &quot;%2&quot;, which has no icon.</translation>
    </message>
</context>
<context>
    <name>ToolbarModel</name>
    <message>
        <source>La barra degli strumenti non ha il pulsante %1.</source>
        <translation>The toolbar has no button %1.</translation>
    </message>
    <message>
        <source>L&apos;immagine &quot;%1&quot; non è tra quelle della barra degli strumenti.</source>
        <translation>The image &quot;%1&quot; is not in the toolbar&apos;s image list.</translation>
    </message>
</context>
<context>
    <name>ToolsFrm</name>
    <message>
        <source>Altro</source>
        <translation>More</translation>
    </message>
</context>
<context>
    <name>UiLanguage</name>
    <message>
        <source>Non è indicata nessuna lingua.</source>
        <translation>No language given.</translation>
    </message>
</context>
<context>
    <name>Uni2TagInc</name>
    <message>
        <source>L&apos;indice dei codici indica il campo %1 di %2.</source>
        <translation>The code index names field %1 of %2.</translation>
    </message>
    <message>
        <source>Il codice di campo %1 è fuori dall&apos;intervallo.</source>
        <translation>The field code %1 is out of range.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo</source>
        <translation>Subscript out of range</translation>
    </message>
    <message>
        <source>Posizione %1,%2 non valida per %3 $%4.</source>
        <translation>Invalid position %1,%2 for %3 $%4.</translation>
    </message>
    <message>
        <source>Il codice di campo di &quot;%1&quot; è fuori dall&apos;intervallo.</source>
        <translation>The field code of &quot;%1&quot; is out of range.</translation>
    </message>
    <message>
        <source>La posizione &quot;%1&quot; è fuori dall&apos;intervallo.</source>
        <translation>The position &quot;%1&quot; is out of range.</translation>
    </message>
    <message>
        <source>Una regola di posizione non ha il sottocampo: &quot;%1&quot;.</source>
        <translation>A position rule has no subfield: &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Errore nella libreria di compressione.</source>
        <translation>Error in the compression library.</translation>
    </message>
    <message>
        <source>Memoria dei campi danneggiata: %1 alla posizione %2.</source>
        <translation>Damaged field buffer: %1 at position %2.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: %1 campi chiesti a un elenco di %2.</source>
        <translation>Subscript out of range: %1 fields asked of an array of %2.</translation>
    </message>
    <message>
        <source>Overflow: il campo %1 ha il codice %2, fuori dall&apos;intervallo di 16 bit.</source>
        <translation>Overflow: field %1 has the code %2, outside the 16-bit range.</translation>
    </message>
    <message>
        <source>Variabile oggetto o variabile del blocco With non impostata: mancano le definizioni %1.</source>
        <translation>Object variable or With block variable not set: the %1 definitions are missing.</translation>
    </message>
    <message>
        <source>Chiamata di routine o argomento non validi: le definizioni dei livelli non hanno una voce per il codice %1.</source>
        <translation>Invalid procedure call or argument: the level definitions have no item for the code %1.</translation>
    </message>
    <message>
        <source>il prefisso di lunghezza è tronco</source>
        <translation>the length prefix is cut</translation>
    </message>
    <message>
        <source>manca il segno di compressione</source>
        <translation>the compression marker is missing</translation>
    </message>
    <message>
        <source>la lunghezza non compressa è tronca</source>
        <translation>the uncompressed length is cut</translation>
    </message>
    <message>
        <source>il numero di voci è tronco</source>
        <translation>the entry count is cut</translation>
    </message>
    <message>
        <source>la lunghezza dell&apos;indice delle posizioni è tronca</source>
        <translation>the position index length is cut</translation>
    </message>
    <message>
        <source>un indice delle posizioni di %1 byte va oltre la fine</source>
        <translation>a position index of %1 bytes goes past the end</translation>
    </message>
    <message>
        <source>un numero di voci negativo %1</source>
        <translation>a negative entry count %1</translation>
    </message>
    <message>
        <source>%1 voci non possono stare in %2 byte</source>
        <translation>%1 entries cannot fit in %2 bytes</translation>
    </message>
    <message>
        <source>il codice della voce %1 è tronco</source>
        <translation>the code of entry %1 is cut</translation>
    </message>
    <message>
        <source>gli indicatori della voce %1 sono tronchi</source>
        <translation>the flags of entry %1 are cut</translation>
    </message>
    <message>
        <source>la lunghezza del valore della voce %1 è tronca</source>
        <translation>the value length of entry %1 is cut</translation>
    </message>
    <message>
        <source>il valore della voce %1 (%2 byte) va oltre la fine</source>
        <translation>the value of entry %1 (%2 bytes) goes past the end</translation>
    </message>
</context>
<context>
    <name>User</name>
    <message>
        <source>Lingua non disponibile: %1</source>
        <translation>Language not available: %1</translation>
    </message>
</context>
<context>
    <name>Utility</name>
    <message>
        <source>Errore %1: %2</source>
        <translation>Error %1: %2</translation>
    </message>
</context>
<context>
    <name>UtilityBloom</name>
    <message>
        <source>Il file %1 non può essere letto come coppia di insiemi di numeri di record: %2.</source>
        <translation>The file %1 cannot be read as a pair of record-number sets: %2.</translation>
    </message>
    <message>
        <source>secondo insieme: </source>
        <translation>second set: </translation>
    </message>
    <message>
        <source>dati inattesi dopo il secondo insieme</source>
        <translation>unexpected data after the second set</translation>
    </message>
    <message>
        <source>Memoria esaurita per la forma di testo di un insieme di numeri di record.</source>
        <translation>Out of memory for the text form of a record-number set.</translation>
    </message>
    <message>
        <source>Il testo non è un insieme di numeri di record: %1.</source>
        <translation>The text is not a record-number set: %1.</translation>
    </message>
    <message>
        <source>caratteri non validi</source>
        <translation>invalid characters</translation>
    </message>
    <message>
        <source>dati inattesi dopo l&apos;insieme</source>
        <translation>unexpected data after the set</translation>
    </message>
</context>
<context>
    <name>UtilityCommandLine</name>
    <message>
        <source>Riga di comando non valida: virgolette non chiuse</source>
        <translation>Invalid command line: unclosed quotes</translation>
    </message>
</context>
<context>
    <name>UtilityComponents</name>
    <message>
        <source>Elenco dei componenti non leggibile: %1</source>
        <translation>The list of components cannot be read: %1</translation>
    </message>
    <message>
        <source>Riga %1 non valida in %2</source>
        <translation>Invalid line %1 in %2</translation>
    </message>
</context>
<context>
    <name>UtilityCredentials</name>
    <message>
        <source>La libreria di cifratura non può partire.</source>
        <translation>The cipher library cannot start.</translation>
    </message>
    <message>
        <source>Impossibile aprire il file della chiave %1: %2</source>
        <translation>The key file %1 cannot be opened: %2</translation>
    </message>
    <message>
        <source>Impossibile leggere il file della chiave %1: %2</source>
        <translation>The key file %1 cannot be read: %2</translation>
    </message>
    <message>
        <source>Il file della chiave %1 non è un file.</source>
        <translation>The key file %1 is not a file.</translation>
    </message>
    <message>
        <source>Il file della chiave %1 ha i permessi %2, aperti ad altri oltre al proprietario: è rifiutato finché i suoi permessi non sono 0600.</source>
        <translation>The key file %1 has rights %2, open to others than its owner: it is refused until its rights are 0600.</translation>
    </message>
    <message>
        <source>Il file della chiave %1 è danneggiato (%2 byte invece di %3).</source>
        <translation>The key file %1 is damaged (%2 bytes instead of %3).</translation>
    </message>
    <message>
        <source>è più corto della sua dimensione.</source>
        <translation>it is shorter than its size.</translation>
    </message>
    <message>
        <source>Impossibile creare il file della chiave %1: %2</source>
        <translation>The key file %1 cannot be created: %2</translation>
    </message>
    <message>
        <source>Non è impostato nessun file della chiave delle credenziali.</source>
        <translation>No credential key file is set.</translation>
    </message>
    <message>
        <source>Impossibile cifrare le credenziali.</source>
        <translation>The credentials cannot be enciphered.</translation>
    </message>
    <message>
        <source>Le credenziali cifrate sono danneggiate.</source>
        <translation>The enciphered credentials are damaged.</translation>
    </message>
    <message>
        <source>Il file della chiave %1 non esiste: impossibile decifrare le credenziali.</source>
        <translation>The key file %1 does not exist: the credentials cannot be deciphered.</translation>
    </message>
    <message>
        <source>Le credenziali sono state cifrate con un&apos;altra chiave o sono danneggiate.</source>
        <translation>The credentials were enciphered with another key or are damaged.</translation>
    </message>
</context>
<context>
    <name>UtilityFiles</name>
    <message>
        <source>Impossibile scrivere %1.</source>
        <translation>Cannot write %1.</translation>
    </message>
    <message>
        <source>Impossibile scrivere %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
    <message>
        <source>non è un pacchetto di file</source>
        <translation>is not a packed file</translation>
    </message>
    <message>
        <source>ha una versione di pacchetto di file che questo programma non legge (%1)</source>
        <translation>has a packed-file version this program does not read (%1)</translation>
    </message>
    <message>
        <source>finisce prima della sua voce %1</source>
        <translation>ends before its entry %1</translation>
    </message>
    <message>
        <source>ha la voce %1 danneggiata</source>
        <translation>has a damaged entry %1</translation>
    </message>
    <message>
        <source>contiene la voce &quot;%1&quot;, che finirebbe fuori dalla cartella di destinazione o non è un nome di file valido</source>
        <translation>holds the entry &quot;%1&quot;, which would land outside the target folder or is no valid file name</translation>
    </message>
    <message>
        <source>contiene due volte la voce &quot;%1&quot;</source>
        <translation>holds the entry &quot;%1&quot; twice</translation>
    </message>
    <message>
        <source>ha la voce &quot;%1&quot; danneggiata</source>
        <translation>has a damaged entry &quot;%1&quot;</translation>
    </message>
    <message>
        <source>non si può leggere</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <source>ha dei dati dopo la sua ultima voce</source>
        <translation>has data after its last entry</translation>
    </message>
    <message>
        <source>i suoi dati sono danneggiati</source>
        <translation>its data is damaged</translation>
    </message>
    <message>
        <source>%1 è una cartella.</source>
        <translation>%1 is a folder.</translation>
    </message>
    <message>
        <source>Il file %1 esiste già.</source>
        <translation>The file %1 already exists.</translation>
    </message>
    <message>
        <source>Impossibile leggere %1.</source>
        <translation>Cannot read %1.</translation>
    </message>
    <message>
        <source>Impossibile copiare in %1.</source>
        <translation>Cannot copy to %1.</translation>
    </message>
    <message>
        <source>Impossibile leggere la cartella %1.</source>
        <translation>Cannot read the folder %1.</translation>
    </message>
    <message>
        <source>Impossibile creare la cartella %1.</source>
        <translation>Cannot create the folder %1.</translation>
    </message>
    <message>
        <source>Nome di file non valido: %1</source>
        <translation>Bad file name: %1</translation>
    </message>
    <message>
        <source>Impossibile leggere %1: %2</source>
        <translation>Cannot read %1: %2</translation>
    </message>
    <message>
        <source>La cartella %1 non esiste.</source>
        <translation>The folder %1 does not exist.</translation>
    </message>
    <message>
        <source>Il file %1 non esiste.</source>
        <translation>The file %1 does not exist.</translation>
    </message>
    <message>
        <source>Impossibile aprire il pacchetto di file %1.</source>
        <translation>Cannot open the packed file %1.</translation>
    </message>
    <message>
        <source>Il file %1 %2.</source>
        <translation>The file %1 %2.</translation>
    </message>
    <message>
        <source>Impossibile estrarre %1 da %2: %3.</source>
        <translation>Cannot unpack %1 from %2: %3.</translation>
    </message>
    <message>
        <source>Impossibile creare la cartella di %1.</source>
        <translation>Cannot create the folder for %1.</translation>
    </message>
    <message>
        <source>La cartella di %1 in %2 non è una cartella.</source>
        <translation>The folder of %1 in %2 is not a folder.</translation>
    </message>
    <message>
        <source>%1 esiste già in %2.</source>
        <translation>%1 already exists in %2.</translation>
    </message>
    <message>
        <source>Impossibile controllare %1.</source>
        <translation>Cannot check %1.</translation>
    </message>
    <message>
        <source>Troppi file da impacchettare.</source>
        <translation>Too many files to pack.</translation>
    </message>
    <message>
        <source>Il nome %1 non può entrare in un pacchetto di file.</source>
        <translation>The name %1 cannot go into a packed file.</translation>
    </message>
    <message>
        <source>Il prefisso o la fine di un nome temporaneo non possono contenere una cartella.</source>
        <translation>A prefix or an ending of a temporary name may not hold a folder.</translation>
    </message>
    <message>
        <source>Impossibile creare un file temporaneo in %1.</source>
        <translation>Cannot create a temporary file in %1.</translation>
    </message>
    <message>
        <source>Nessun nome temporaneo libero in %1.</source>
        <translation>No free temporary name in %1.</translation>
    </message>
    <message>
        <source>Il volume %1 non è pronto.</source>
        <translation>The volume %1 is not ready.</translation>
    </message>
    <message>
        <source>Nessun volume è pronto.</source>
        <translation>No volume is ready.</translation>
    </message>
</context>
<context>
    <name>UtilityHelp</name>
    <message>
        <source>Non è disponibile un visualizzatore dell&apos;aiuto.</source>
        <translation>No help viewer is available.</translation>
    </message>
    <message>
        <source>La voce dell&apos;aiuto %1 non è valida.</source>
        <translation>The help entry %1 is not valid.</translation>
    </message>
    <message>
        <source>Impossibile creare una cartella in %1.</source>
        <translation>Cannot make a folder in %1.</translation>
    </message>
</context>
<context>
    <name>UtilityPackets</name>
    <message>
        <source>La posizione di scrittura %1 è fuori dal buffer (%2 byte).</source>
        <translation>Write position %1 is outside the buffer (%2 bytes).</translation>
    </message>
    <message>
        <source>Meno di %1 byte alla posizione %2 di %3.</source>
        <translation>Fewer than %1 bytes at position %2 of %3.</translation>
    </message>
    <message>
        <source>Il valore è troppo lungo per un pacchetto.</source>
        <translation>The value is too long for a packet.</translation>
    </message>
    <message>
        <source>Il numero %1 non sta nel valore a 32 bit di un pacchetto.</source>
        <translation>The number %1 does not fit in a packet&apos;s 32-bit value.</translation>
    </message>
    <message>
        <source>Un valore di tipo %1 non ha una forma di pacchetto.</source>
        <translation>A value of type %1 has no packet form.</translation>
    </message>
    <message>
        <source>Il pacchetto (%1 byte) non ha un valore alla posizione %2.</source>
        <translation>The packet (%1 bytes) has no value at position %2.</translation>
    </message>
    <message>
        <source>Il pacchetto è danneggiato alla posizione %1: %2</source>
        <translation>The packet is damaged at position %1: %2</translation>
    </message>
    <message>
        <source>un valore di verità è troncato.</source>
        <translation>a truth value is cut.</translation>
    </message>
    <message>
        <source>un valore di verità non è né 0 né 1.</source>
        <translation>a truth value is neither 0 nor 1.</translation>
    </message>
    <message>
        <source>un numero a 16 bit è troncato.</source>
        <translation>a 16-bit number is cut.</translation>
    </message>
    <message>
        <source>un numero a 32 bit è troncato.</source>
        <translation>a 32-bit number is cut.</translation>
    </message>
    <message>
        <source>un numero reale è troncato.</source>
        <translation>a real number is cut.</translation>
    </message>
    <message>
        <source>una lunghezza è troncata.</source>
        <translation>a length is cut.</translation>
    </message>
    <message>
        <source>una lunghezza di %1 byte va oltre la fine.</source>
        <translation>a length of %1 bytes goes past the end.</translation>
    </message>
    <message>
        <source>un testo non è UTF-8 valido.</source>
        <translation>a text is not valid UTF-8.</translation>
    </message>
    <message>
        <source>tipo di valore %1 sconosciuto.</source>
        <translation>unknown value type %1.</translation>
    </message>
    <message>
        <source>Il testo è troppo lungo per un buffer.</source>
        <translation>The text is too long for a buffer.</translation>
    </message>
    <message>
        <source>Il testo è troppo lungo da comprimere (%1 byte).</source>
        <translation>The text is too long to compress (%1 bytes).</translation>
    </message>
    <message>
        <source>Il testo è troppo corto per guadagnarci.</source>
        <translation>The text is too short to gain by it.</translation>
    </message>
    <message>
        <source>zlib non è potuta partire.</source>
        <translation>zlib could not start.</translation>
    </message>
    <message>
        <source>La compressione non lo renderebbe più piccolo.</source>
        <translation>Compression would not make it smaller.</translation>
    </message>
    <message>
        <source>errore %1 di zlib.</source>
        <translation>zlib error %1.</translation>
    </message>
    <message>
        <source>La lunghezza dichiarata %1 non è accettabile.</source>
        <translation>The stated length %1 is not acceptable.</translation>
    </message>
    <message>
        <source>I dati compressi (%1 byte) non possono dare %2 byte.</source>
        <translation>The compressed data (%1 bytes) cannot give %2 bytes.</translation>
    </message>
    <message>
        <source>zlib non può partire.</source>
        <translation>zlib cannot start.</translation>
    </message>
    <message>
        <source>I dati danno più di %1 byte.</source>
        <translation>The data give more than %1 bytes.</translation>
    </message>
    <message>
        <source>I dati compressi sono danneggiati (zlib %1).</source>
        <translation>The compressed data are damaged (zlib %1).</translation>
    </message>
    <message>
        <source>I dati danno %1 byte invece di %2.</source>
        <translation>The data give %1 bytes instead of %2.</translation>
    </message>
    <message>
        <source>%1 byte seguono i dati compressi.</source>
        <translation>%1 bytes follow the compressed data.</translation>
    </message>
</context>
<context>
    <name>UtilitySettings</name>
    <message>
        <source>Apertura del file di impostazioni &quot;%1&quot; (tipo %2) non valida</source>
        <translation>Invalid opening of the settings file &quot;%1&quot; (kind %2)</translation>
    </message>
</context>
<context>
    <name>UtilitySystem</name>
    <message>
        <source>Impossibile aprire %1: il programma %2 non è installato.</source>
        <translation>Cannot open %1: the program %2 is not installed.</translation>
    </message>
    <message>
        <source>Impossibile aprire %1.</source>
        <translation>Cannot open %1.</translation>
    </message>
    <message>
        <source>Impossibile aprire %1: %2</source>
        <translation>Cannot open %1: %2</translation>
    </message>
    <message>
        <source>Non è indicato nessun programma da avviare.</source>
        <translation>No program was given to start.</translation>
    </message>
    <message>
        <source>Il programma %1 non esiste.</source>
        <translation>The program %1 does not exist.</translation>
    </message>
    <message>
        <source>Impossibile avviare il programma %1.</source>
        <translation>Cannot start the program %1.</translation>
    </message>
    <message>
        <source>Impossibile avviare il programma %1: %2</source>
        <translation>Cannot start the program %1: %2</translation>
    </message>
    <message>
        <source>Il programma %1 non ha un percorso completo.</source>
        <translation>The program %1 is not given with a full path.</translation>
    </message>
</context>
<context>
    <name>UtilityText</name>
    <message>
        <source>Manca una tabella di ordinamento della chiave.</source>
        <translation>A sort table of the key is missing.</translation>
    </message>
    <message>
        <source>Un codice di campo deve essere di due byte, non %1.</source>
        <translation>A field code must be two bytes, not %1.</translation>
    </message>
</context>
<context>
    <name>WebEnginePane</name>
    <message>
        <source>Nessuna cartella in cui salvare la pagina.</source>
        <translation>No folder to save the page in.</translation>
    </message>
    <message>
        <source>Il file %1 non è in una cartella di esportazione.</source>
        <translation>The file %1 is not in an export folder.</translation>
    </message>
</context>
<context>
    <name>WinRegistry</name>
    <message>
        <source>la cartella</source>
        <translation>the folder</translation>
    </message>
    <message>
        <source>il file</source>
        <translation>the file</translation>
    </message>
    <message>
        <source>%1 %2 appartiene a un altro utente</source>
        <translation>%1 %2 belongs to another user</translation>
    </message>
    <message>
        <source>%1 %2 è modificabile da altri utenti (permessi %3)</source>
        <translation>%1 %2 can be changed by other users (rights %3)</translation>
    </message>
    <message>
        <source>%1: formato sconosciuto</source>
        <translation>%1: unknown format</translation>
    </message>
    <message>
        <source>%1: dati non validi in %2</source>
        <translation>%1: invalid data in %2</translation>
    </message>
    <message>
        <source>Impossibile prendere il blocco %1: al suo posto c&apos;è un collegamento.</source>
        <translation>Cannot take the lock %1: a link is in its place.</translation>
    </message>
    <message>
        <source>Impossibile prendere il blocco %1.</source>
        <translation>Cannot take the lock %1.</translation>
    </message>
    <message>
        <source>%1 [%2] tipo %3</source>
        <translation>%1 [%2] type %3</translation>
    </message>
    <message>
        <source>Operazione completata.</source>
        <translation>The operation completed.</translation>
    </message>
    <message>
        <source>Chiave o valore del registro non trovato.</source>
        <translation>Registry key or value not found.</translation>
    </message>
    <message>
        <source>Accesso negato.</source>
        <translation>Access denied.</translation>
    </message>
    <message>
        <source>Chiave radice del registro non valida.</source>
        <translation>Invalid registry root key.</translation>
    </message>
    <message>
        <source>Il registro è in uso da un altro processo.</source>
        <translation>The registry is in use by another process.</translation>
    </message>
    <message>
        <source>Parametro non corretto.</source>
        <translation>Wrong parameter.</translation>
    </message>
    <message>
        <source>Impossibile leggere il registro.</source>
        <translation>Cannot read the registry.</translation>
    </message>
    <message>
        <source>Impossibile scrivere nel registro.</source>
        <translation>Cannot write to the registry.</translation>
    </message>
    <message>
        <source>Il registro è danneggiato.</source>
        <translation>The registry is damaged.</translation>
    </message>
    <message>
        <source>Errore del registro %1.</source>
        <translation>Registry error %1.</translation>
    </message>
</context>
<context>
    <name>cBrowseKey</name>
    <message>
        <source>Indice non compreso nell&apos;intervallo (riga %1).</source>
        <translation>Subscript out of range (row %1).</translation>
    </message>
    <message>
        <source>La voce ha più di %1 righe.</source>
        <translation>The entry has more than %1 rows.</translation>
    </message>
    <message>
        <source>La riga %1 è larga %2 punti, troppi.</source>
        <translation>Row %1 is %2 pixels wide, too many.</translation>
    </message>
</context>
<context>
    <name>frmHtmlFindView</name>
    <message>
        <source>Trova</source>
        <translation>Find</translation>
    </message>
    <message>
        <source>Trova:</source>
        <translation>Find:</translation>
    </message>
    <message>
        <source>&amp;Parola intera</source>
        <translation>&amp;Whole word</translation>
    </message>
    <message>
        <source>&amp;Maiuscole/minuscole</source>
        <translation>Match &amp;case</translation>
    </message>
    <message>
        <source>Direzione</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>&amp;Su</source>
        <translation>&amp;Up</translation>
    </message>
    <message>
        <source>&amp;Giù</source>
        <translation>&amp;Down</translation>
    </message>
    <message>
        <source>Trova s&amp;uccessivo</source>
        <translation>Find &amp;next</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
</context>
<context>
    <name>frmIE</name>
    <message>
        <source>Indicare il percorso completo del programma.</source>
        <translation>Give the program&apos;s full path.</translation>
    </message>
</context>
<context>
    <name>frmLogin</name>
    <message>
        <source>Manca la finestra di accesso.</source>
        <translation>No login window.</translation>
    </message>
    <message>
        <source>Mancano i dati di accesso.</source>
        <translation>Missing login info.</translation>
    </message>
</context>
<context>
    <name>frmLoginView</name>
    <message>
        <source>&amp;Utente:</source>
        <translation>&amp;User:</translation>
    </message>
    <message>
        <source>&amp;Password:</source>
        <translation>&amp;Password:</translation>
    </message>
    <message>
        <source>U&amp;RL:</source>
        <translation>U&amp;RL:</translation>
    </message>
    <message>
        <source>&amp;Annulla</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>Per accedere al server è necessario specificare il nome utente e la password:</source>
        <translation>To reach the server, give the user name and the password:</translation>
    </message>
</context>
<context>
    <name>frmMap</name>
    <message>
        <source>La mappa non ha un&apos;immagine.</source>
        <translation>The map has no picture.</translation>
    </message>
</context>
<context>
    <name>frmMapView</name>
    <message>
        <source>Impossibile leggere l&apos;immagine &quot;%1&quot;.</source>
        <translation>The picture &quot;%1&quot; cannot be read.</translation>
    </message>
</context>
<context>
    <name>frmPopupView</name>
    <message>
        <source>Selezionare gli elementi desiderati e premere &quot;OK&quot; per confermare oppure &quot;Annulla&quot; per chiudere la finestra.</source>
        <translation>Select the items you want and press &quot;OK&quot; to confirm, or &quot;Cancel&quot; to close the window.</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Seleziona Tutti</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Deseleziona Tutti</source>
        <translation>Select none</translation>
    </message>
</context>
<context>
    <name>frmSwInfoView</name>
    <message>
        <source>Informazioni sul Software</source>
        <translation>About the software</translation>
    </message>
</context>
<context>
    <name>qClient</name>
    <message>
        <source>Indice %1 non compreso nell&apos;intervallo</source>
        <translation>Subscript %1 out of range</translation>
    </message>
    <message>
        <source>Tipo non corrispondente</source>
        <translation>Type mismatch</translation>
    </message>
</context>
<context>
    <name>qCurrSet</name>
    <message>
        <source>Nessun record corrente.</source>
        <translation>No current record.</translation>
    </message>
    <message>
        <source>Superata la fine della lista.</source>
        <translation>Past the end of the list.</translation>
    </message>
    <message>
        <source>Nessuna cartella di esportazione.</source>
        <translation>No export folder.</translation>
    </message>
    <message>
        <source>Il nome &quot;%1&quot; non è un nome di file.</source>
        <translation>The name &quot;%1&quot; is not a file name.</translation>
    </message>
    <message>
        <source>La cartella di esportazione ha già troppi file &quot;%1&quot;.</source>
        <translation>The export folder already holds too many files &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>Superato l&apos;inizio della lista.</source>
        <translation>Before the start of the list.</translation>
    </message>
    <message>
        <source>Numero di record errato.</source>
        <translation>Wrong record number.</translation>
    </message>
    <message>
        <source>Chiave non disponibile nella modalità record.</source>
        <translation>No key in record mode.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: nessun elenco di scorrimento è collegato.</source>
        <translation>Object variable not set: no browse list is attached.</translation>
    </message>
    <message>
        <source>Serve un nome per ogni file e un file per ogni nome.</source>
        <translation>A name is needed for each file, and a file for each name.</translation>
    </message>
    <message>
        <source>Record inesistente.</source>
        <translation>The record does not exist.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: lo scorrimento non è aperto.</source>
        <translation>Object variable not set: the browse is not open.</translation>
    </message>
    <message>
        <source>Le pagine dei record non sono disponibili.</source>
        <translation>Record pages are not available.</translation>
    </message>
    <message>
        <source>Impossibile copiare gli insiemi dell&apos;elenco in %1</source>
        <translation>Cannot copy the list&apos;s sets into %1</translation>
    </message>
</context>
<context>
    <name>qSrv</name>
    <message>
        <source>La notizia non esiste.</source>
        <translation>No such record.</translation>
    </message>
</context>
<context>
    <name>qSrvBrowse</name>
    <message>
        <source>Item fuori range.</source>
        <translation>Item out of range.</translation>
    </message>
    <message>
        <source>Item non valido.</source>
        <translation>Invalid item.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: nessuno scorrimento.</source>
        <translation>Object variable not set: no browse.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: lo scorrimento non è aperto.</source>
        <translation>Object variable not set: the browse is not open.</translation>
    </message>
</context>
<context>
    <name>qSrvComponent</name>
    <message>
        <source>Un insieme di %1 notizie è fuori dall&apos;intervallo.</source>
        <translation>A set of %1 records is out of range.</translation>
    </message>
    <message>
        <source>Memoria esaurita</source>
        <translation>Out of memory</translation>
    </message>
    <message>
        <source>Gli elementi dell&apos;insieme non sono in ordine.</source>
        <translation>The set&apos;s members are out of order.</translation>
    </message>
    <message>
        <source>Errore imprevisto.</source>
        <translation>Unexpected failure.</translation>
    </message>
</context>
<context>
    <name>qSrvFields</name>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Nessun record corrente.</source>
        <translation>No current record.</translation>
    </message>
    <message>
        <source>Le copie dei record non sono disponibili.</source>
        <translation>The copies of records are not available.</translation>
    </message>
    <message>
        <source>I formati dei record non sono disponibili.</source>
        <translation>Record formats are not available.</translation>
    </message>
    <message>
        <source>La pagina deve essere un file nuovo della cartella temporanea: %1</source>
        <translation>The page must be a new file of the temp folder: %1</translation>
    </message>
    <message>
        <source>Le pagine dei record non sono disponibili.</source>
        <translation>Record pages are not available.</translation>
    </message>
    <message>
        <source>Impossibile scrivere la pagina %1</source>
        <translation>Cannot write the page %1</translation>
    </message>
    <message>
        <source>Impossibile leggere la pagina %1: %2</source>
        <translation>Cannot read the page %1: %2</translation>
    </message>
</context>
<context>
    <name>qSrvQuery</name>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Overflow</source>
        <translation>Overflow</translation>
    </message>
</context>
<context>
    <name>qSrvRecord</name>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: lo scorrimento non è aperto.</source>
        <translation>Object variable not set: the browse is not open.</translation>
    </message>
    <message>
        <source>Gli indici indiretti non sono gestiti.</source>
        <translation>Indirect indexes not supported.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: nessuno scorrimento.</source>
        <translation>Object variable not set: no browse.</translation>
    </message>
    <message>
        <source>Variabile oggetto non impostata: nessun insieme di record.</source>
        <translation>Object variable not set: no record set.</translation>
    </message>
</context>
<context>
    <name>qcliStack</name>
    <message>
        <source>Un valore della cronologia contiene una tabulazione.</source>
        <translation>A history value holds a tab.</translation>
    </message>
    <message>
        <source>La voce %1 della cronologia non esiste.</source>
        <translation>History entry %1 does not exist.</translation>
    </message>
</context>
<context>
    <name>qiUnimarc2</name>
    <message>
        <source>Impossibile scrivere l&apos;elenco delle immagini %1.</source>
        <translation>The image list %1 cannot be written.</translation>
    </message>
    <message>
        <source>La ricerca del campo non è riuscita.</source>
        <translation>The field search failed.</translation>
    </message>
</context>
<context>
    <name>qlcBrowse</name>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>I/O non valido: i file dell&apos;indice non sono aperti.</source>
        <translation>Invalid I/O: the index files are not open.</translation>
    </message>
    <message>
        <source>Il database &quot;%1&quot; è servito da remoto, e non è disponibile una ricerca remota.</source>
        <translation>The database &quot;%1&quot; is served remotely, and no remote retrieval is available.</translation>
    </message>
    <message>
        <source>L&apos;elenco di scorrimento non ha una definizione.</source>
        <translation>The browse list has no browse definition.</translation>
    </message>
</context>
<context>
    <name>qlcContext</name>
    <message>
        <source>Non è impostata una cartella per i file temporanei.</source>
        <translation>No temp folder is set for the temporary files.</translation>
    </message>
</context>
<context>
    <name>qlcModule</name>
    <message>
        <source>Introdurre la password di uscita:</source>
        <translation>Type the exit password:</translation>
    </message>
    <message>
        <source>Nessuna sessione è aperta.</source>
        <translation>No session is open.</translation>
    </message>
    <message>
        <source>Manca il documento XML a cui aggiungere.</source>
        <translation>No XML document to append to.</translation>
    </message>
    <message>
        <source>La risposta del server del prestito non è un numero.</source>
        <translation>The loan server&apos;s answer is no number.</translation>
    </message>
    <message>
        <source>Impossibile copiare la pagina del server del prestito.</source>
        <translation>The loan server&apos;s page cannot be copied.</translation>
    </message>
    <message>
        <source>La tabella non dice se il prestito è previsto.</source>
        <translation>The table cannot tell whether loans apply.</translation>
    </message>
    <message>
        <source>Impossibile leggere la pagina del prestito.</source>
        <translation>The loan page cannot be read.</translation>
    </message>
    <message>
        <source>Errore nello stack della disponibilità.</source>
        <translation>Error in the availability stack.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo</source>
        <translation>Subscript out of range</translation>
    </message>
    <message>
        <source>Funzione non supportata.</source>
        <translation>Unsupported feature.</translation>
    </message>
    <message>
        <source>Manca il riquadro del client web.</source>
        <translation>There is no web-client pane.</translation>
    </message>
    <message>
        <source>La pila di navigazione è vuota.</source>
        <translation>The navigation stack is empty.</translation>
    </message>
    <message>
        <source>Errore nella sintassi del link.</source>
        <translation>Syntax error in the link.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: campo %1.</source>
        <translation>Subscript out of range: field %1.</translation>
    </message>
    <message>
        <source>La tabella %1 non ha una definizione.</source>
        <translation>The table %1 has no definition.</translation>
    </message>
    <message>
        <source>Non ci sono server di formato.</source>
        <translation>No format servers are kept.</translation>
    </message>
    <message>
        <source>Manca la finestra del messaggio</source>
        <translation>No message dialog</translation>
    </message>
    <message>
        <source>Manca la libreria della sessione.</source>
        <translation>No session library.</translation>
    </message>
    <message>
        <source>Nessun file INI è aperto.</source>
        <translation>No INI file is open.</translation>
    </message>
    <message>
        <source>Manca l&apos;oggetto della sessione.</source>
        <translation>No session object.</translation>
    </message>
    <message>
        <source>Errore durante l&apos;attivazione del server </source>
        <translation>Error while starting the server </translation>
    </message>
    <message>
        <source>Impossibile eseguire il componente %1: non ha Run.</source>
        <translation>The component %1 cannot be run: it has no Run.</translation>
    </message>
    <message>
        <source>Il componente non è riuscito.</source>
        <translation>The component failed.</translation>
    </message>
    <message>
        <source>La modalità %1 non ha un elenco INI.</source>
        <translation>Run mode %1 has no INI list.</translation>
    </message>
    <message>
        <source>La finestra principale non può essere mostrata.</source>
        <translation>The main window cannot be shown.</translation>
    </message>
    <message>
        <source>L&apos;opzione OEM non indica un file.</source>
        <translation>The OEM switch names no file.</translation>
    </message>
    <message>
        <source>Manca l&apos;archivio delle impostazioni o la sessione.</source>
        <translation>The settings store or the session is missing.</translation>
    </message>
    <message>
        <source>Impossibile creare la cartella %1.</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>Azione non consentita da questa pagina.</source>
        <translation>This page may not do this.</translation>
    </message>
    <message>
        <source>Impossibile aprire l&apos;Help selezionato.</source>
        <translation>The help asked for cannot be opened.</translation>
    </message>
    <message>
        <source>È in corso una ricerca: se ne può avviare una nuova quando sarà finita.</source>
        <translation>A search is running: a new one can start when it has ended.</translation>
    </message>
    <message>
        <source>Ricerca in corso. </source>
        <translation>Searching. </translation>
    </message>
    <message>
        <source>Per annullare l&apos;operazione premere il pulsante.</source>
        <translation>To stop it, press the button.</translation>
    </message>
    <message>
        <source>Ricerca</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Il componente %% ha segnalato un errore. Continuare comunque?</source>
        <translation>The component %% reported an error. Go on all the same?</translation>
    </message>
    <message>
        <source>Il componente %1 ha segnalato un errore.</source>
        <translation>The component %1 reported an error.</translation>
    </message>
    <message>
        <source>Manca il formato predefinito.</source>
        <translation>No default format.</translation>
    </message>
    <message>
        <source>L&apos;immagine richiesta non è accessibile.</source>
        <translation>The image asked for cannot be reached.</translation>
    </message>
    <message>
        <source>La richiesta %1 non esiste.</source>
        <translation>There is no request %1.</translation>
    </message>
    <message>
        <source>Il campo %1 non è un nome di immagine valido.</source>
        <translation>Field %1 is not a valid image name.</translation>
    </message>
    <message>
        <source>La risposta del server alla ricerca non è valida. Ripetere la ricerca più tardi.</source>
        <translation>The search server&apos;s answer is not valid. Please search again later.</translation>
    </message>
    <message>
        <source>Operazione non possibile.</source>
        <translation>Operation not possible.</translation>
    </message>
    <message>
        <source>Numero di chiave fuori intervallo.</source>
        <translation>Key number out of range.</translation>
    </message>
    <message>
        <source> (%1 di %2)</source>
        <translation> (%1 of %2)</translation>
    </message>
    <message>
        <source>Il file dei filtri &quot;%1&quot; è sul server di ricerca, e non è disponibile lo scaricamento.</source>
        <translation>The filter file &quot;%1&quot; lies on the retrieval server, and no download is available.</translation>
    </message>
    <message>
        <source>Il server di ricerca ha risposto a una ricerca di chiave in un elenco di %1 chiavi con la chiave %2.</source>
        <translation>The retrieval server answered a key search of a list of %1 keys with key %2.</translation>
    </message>
    <message>
        <source>L&apos;elenco di scorrimento non è aperto.</source>
        <translation>The browse list is not open.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; non è una chiave dell&apos;elenco.</source>
        <translation>&quot;%1&quot; is not a key of the list.</translation>
    </message>
    <message>
        <source>Il modello di record &quot;%1&quot; è sul server di ricerca, e non è disponibile il trasferimento dei file.</source>
        <translation>The record template &quot;%1&quot; lies on the retrieval server, and no file transfer is available.</translation>
    </message>
    <message>
        <source>Non è disponibile una presentazione del record da cui scegliere il formato di visualizzazione.</source>
        <translation>No record presentation is available to choose the display format.</translation>
    </message>
    <message>
        <source>Il valore di %1 contiene &quot;::&quot;.</source>
        <translation>The value of %1 holds &quot;::&quot;.</translation>
    </message>
    <message>
        <source>manca la pagina html</source>
        <translation>missing html</translation>
    </message>
    <message>
        <source>Timeout sulla richiesta disponibilità</source>
        <translation>The availability request timed out</translation>
    </message>
    <message>
        <source>Il componente &quot;%1&quot; non è un server del prestito.</source>
        <translation>The component &quot;%1&quot; is no loan server.</translation>
    </message>
    <message>
        <source>Impossibile aprire il menu selezionato (%1 in %2)</source>
        <translation>The chosen menu cannot be opened (%1 in %2)</translation>
    </message>
    <message>
        <source>Impossibile avviare il programma di navigazione.</source>
        <translation>The browser application cannot be started.</translation>
    </message>
    <message>
        <source>Impossibile tornare indietro di %1 livelli dal livello %2.</source>
        <translation>Cannot go back %1 levels from level %2.</translation>
    </message>
    <message>
        <source>Il server dei formati dei record &quot;%1&quot; non è disponibile.</source>
        <translation>No record-format server &quot;%1&quot; is available.</translation>
    </message>
    <message>
        <source>Il server dei formati dei record &quot;%1&quot; non è riuscito: %2</source>
        <translation>The record-format server &quot;%1&quot; failed: %2</translation>
    </message>
    <message>
        <source>Chiamata di routine non valida: il riquadro &quot;%1&quot; non ha nome.</source>
        <translation>Invalid procedure call: the frame &quot;%1&quot; has no name.</translation>
    </message>
    <message>
        <source>Il modello TOOLBAR &quot;%1&quot; di &quot;%2&quot; non è definito.</source>
        <translation>The TOOLBAR master &quot;%1&quot; of &quot;%2&quot; is not defined.</translation>
    </message>
    <message>
        <source>&quot;AskPwd&quot; della sezione &quot;QREGISTRY&quot; non è un valore vero o falso: &quot;%1&quot;</source>
        <translation>&quot;AskPwd&quot; of section &quot;QREGISTRY&quot; is not a truth value: &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Errore imprevisto all&apos;avvio.</source>
        <translation>Unexpected failure at start-up.</translation>
    </message>
    <message>
        <source>IsShell=&quot;%1&quot; in %2 non è un numero.</source>
        <translation>IsShell=&quot;%1&quot; in %2 is not a number.</translation>
    </message>
    <message>
        <source>FirstRun=&quot;%1&quot; in %2 non è né un numero né True o False.</source>
        <translation>FirstRun=&quot;%1&quot; in %2 is neither a number nor True or False.</translation>
    </message>
    <message>
        <source>RunOnceOnly=&quot;%1&quot; in %2 non è né un numero né True o False.</source>
        <translation>RunOnceOnly=&quot;%1&quot; in %2 is neither a number nor True or False.</translation>
    </message>
    <message>
        <source>Errore nel campo nascosto.</source>
        <translation>Hidden field error.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: il modulo di ricerca &quot;%1&quot; non ha il campo %2.</source>
        <translation>Subscript out of range: the query form &quot;%1&quot; has no field %2.</translation>
    </message>
    <message>
        <source>Overflow: %1.</source>
        <translation>Overflow: %1.</translation>
    </message>
    <message>
        <source>I collegamenti dell&apos;indice &quot;%1&quot; tornano a esso: le definizioni degli indici formano un ciclo.</source>
        <translation>The links of the index &quot;%1&quot; come back to it: the index definitions form a cycle.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: la ricerca non ha righe.</source>
        <translation>Subscript out of range: the query has no rows.</translation>
    </message>
    <message>
        <source>Il file &quot;%1&quot; non è sotto la cartella locale del database &quot;%2&quot;: il server di ricerca non può fornirlo.</source>
        <translation>The file &quot;%1&quot; is not below the database&apos;s local root &quot;%2&quot;: the retrieval server cannot serve it.</translation>
    </message>
    <message>
        <source>Nome di file non valido: la pagina &quot;%1&quot; è fuori dai file serviti.</source>
        <translation>Bad file name: the page &quot;%1&quot; lies outside the served files.</translation>
    </message>
    <message>
        <source>Non è impostata una cartella di base per i file temporanei.</source>
        <translation>No base folder is set for the temporary files.</translation>
    </message>
    <message>
        <source>Impossibile dimensionare un insieme di numeri di record.</source>
        <translation>A record-number set cannot be dimensioned.</translation>
    </message>
    <message>
        <source>Non salvato.</source>
        <translation>Not saved.</translation>
    </message>
    <message>
        <source>Il catalogo ha dato una risposta che non si può leggere. La pagina resta com&apos;è: riprovare tra poco.</source>
        <translation>The catalogue gave an answer that cannot be read. The page stays as it is: try again shortly.</translation>
    </message>
    <message>
        <source>Il valore di %1 finisce con &quot;:&quot;.</source>
        <translation>The value of %1 ends with &quot;:&quot;.</translation>
    </message>
    <message>
        <source>La cartella %1 indicata dall&apos;opzione OEM non esiste.</source>
        <translation>The folder %1 named by the OEM option does not exist.</translation>
    </message>
    <message>
        <source>Nome di file non valido: il file dei filtri remoto &quot;%1&quot; non indica un file tra quelli serviti.</source>
        <translation>Bad file name: the remote filter file &quot;%1&quot; names no file among those served.</translation>
    </message>
</context>
<context>
    <name>qlcRecord</name>
    <message>
        <source>Indice non compreso nell&apos;intervallo: campo %1 di %2.</source>
        <translation>Subscript out of range: field %1 of %2.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: un numero di campi di %1.</source>
        <translation>Subscript out of range: a field count of %1.</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: il numero di campi %1 non corrisponde all&apos;elenco dei campi.</source>
        <translation>Subscript out of range: the field count %1 does not match the field array.</translation>
    </message>
    <message>
        <source>Overflow: il campo %1 ha %2 byte, più di quanti ne possa tenere la memoria dei campi (32767).</source>
        <translation>Overflow: field %1 has %2 bytes, more than the fields cache can hold (32767).</translation>
    </message>
    <message>
        <source>il numero di campi è tronco</source>
        <translation>the field count is cut</translation>
    </message>
    <message>
        <source>Indice non compreso nell&apos;intervallo: il record non ha campi da comprimere.</source>
        <translation>Subscript out of range: the record has no fields to pack.</translation>
    </message>
    <message>
        <source>il numero di campi %1 non sta nel file</source>
        <translation>the field count %1 does not fit the file</translation>
    </message>
    <message>
        <source>la voce %1 è tronca</source>
        <translation>entry %1 is cut</translation>
    </message>
    <message>
        <source>la voce %1 è tronca o ha una lunghezza negativa</source>
        <translation>entry %1 is cut or has a negative length</translation>
    </message>
    <message>
        <source>la lunghezza dell&apos;indice dei codici è tronca</source>
        <translation>the code index length is cut</translation>
    </message>
    <message>
        <source>l&apos;indice dei codici di %1 byte è tronco</source>
        <translation>the code index of %1 bytes is cut</translation>
    </message>
</context>
</TS>
