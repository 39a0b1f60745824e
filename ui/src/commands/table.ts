// Every command the page sends, by name: the argument object the program
// reads and the answer it gives. The operations of this folder and the
// tests' stand-in bridge both take their types from here, so a command's
// name, arguments and answer are written in this one place.
import type {
  Analytics,
  Client,
  ClientAutofill,
  DialogKind,
  MessageButtons,
  NewReceipt,
  OpenDialogOptions,
  Organization,
  Place,
  Receipt,
  ReceiptQuery,
  Reminders,
  SaveClient,
  SaveDialogOptions,
  SaveOrg,
  SavePlace,
  Stats,
  UpdateCheckAnswer,
  UpdateReceipt,
} from './types';

interface Command<Args extends object, Answer> {
  args: Args;
  answer: Answer;
}

/** A command without arguments is sent an empty object. */
type NoArgs = Record<string, never>;

export interface CommandTable {
  create_receipt: Command<{ input: NewReceipt }, Receipt>;
  list_receipts: Command<{ query: ReceiptQuery }, Receipt[]>;
  void_receipt: Command<{ id: string }, null>;
  set_receipt_paid: Command<{ id: string; paid: boolean }, null>;
  update_receipt: Command<{ input: UpdateReceipt }, Receipt>;
  get_stats: Command<NoArgs, Stats>;
  get_analytics: Command<NoArgs, Analytics>;
  get_reminders: Command<NoArgs, Reminders>;
  save_pdf: Command<{ path: string; data: number[] }, null>;
  print_pdf: Command<{ data: number[] }, string>;
  /** Answers the backup file's path. */
  backup_db: Command<{ destDir: string }, string>;
  /** Answers the number of receipts in the restored data. */
  restore_db: Command<{ srcPath: string }, number>;
  /** The engine's check of the ledger: null when healthy, else the text that
   *  every later command fails with; rejects only when no check could be made. */
  check_ledger: Command<NoArgs, string | null>;
  list_orgs: Command<NoArgs, Organization[]>;
  /** The save commands answer the record's id. */
  save_org: Command<{ input: SaveOrg }, string>;
  delete_org: Command<{ id: string }, null>;
  list_places: Command<NoArgs, Place[]>;
  save_place: Command<{ input: SavePlace }, string>;
  delete_place: Command<{ id: string }, null>;
  list_clients: Command<{ search: string }, Client[]>;
  save_client: Command<{ input: SaveClient }, string>;
  delete_client: Command<{ id: string }, null>;
  client_autofill: Command<{ name: string }, ClientAutofill>;
  get_setting: Command<{ key: string }, string | null>;
  set_setting: Command<{ key: string; value: string }, null>;
  /** Answers the number of receipts written. */
  export_xlsx: Command<{ path: string }, number>;
  /** Answers the image as a PNG data URL. */
  process_signature_image: Command<{ path: string }, string>;
  /** A platform may answer a list even when one path was asked for. */
  'plugin:dialog|open': Command<{ options: OpenDialogOptions & { multiple: boolean } }, string | string[] | null>;
  'plugin:dialog|save': Command<{ options: SaveDialogOptions }, string | null>;
  /** Answers the label of the button pressed. */
  'plugin:dialog|message': Command<{ message: string; title?: string; kind?: DialogKind; buttons?: MessageButtons }, string>;
  'plugin:opener|open_path': Command<{ path: string }, null>;
  /** Null when the running version is the newest. */
  'plugin:updater|check': Command<Record<string, never>, UpdateCheckAnswer | null>;
  /** `onEvent`: the channel of the download's progress events. */
  'plugin:updater|download_and_install': Command<{ rid: number; onEvent: number }, null>;
  /** Lets the program drop what it holds for a handle the page is done with. */
  'plugin:resources|close': Command<{ rid: number }, null>;
  'plugin:process|restart': Command<Record<string, never>, null>;
  'plugin:app|version': Command<Record<string, never>, string>;
}

export type CommandName = keyof CommandTable;
export type CommandArgs<Name extends CommandName> = CommandTable[Name]['args'];
export type CommandAnswer<Name extends CommandName> = CommandTable[Name]['answer'];
