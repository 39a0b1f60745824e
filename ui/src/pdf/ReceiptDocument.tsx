// The one printed artefact: an A4 page of one receipt, shaped by the
// business profile and a template's accent and show-flags. The business
// name, the role line, the double rule, the meta row, the client and
// "Towards" sections and the amount box always print; the rest follows the
// flags.
import { Document, Image, Page, Text, View } from '@react-pdf/renderer';
import type { Receipt } from '../commands';
import { formatCurrency, formatDateLabel } from '../format';
import { defaultBusinessProfile, defaultTemplate, isSignatureImage, type BusinessProfile, type ReceiptTemplate } from '../stores';
import { documentFontStacks, textsOf } from './fonts';
import { pdfColors, receiptStyles as s } from './styles';

/** The fields of a receipt that the page prints. */
export type PrintedReceipt = Pick<
  Receipt,
  | 'receipt_number'
  | 'client_name'
  | 'client_contact'
  | 'service_description'
  | 'amount'
  | 'amount_in_words'
  | 'payment_mode'
  | 'date'
  | 'status'
  | 'paid'
>;

export interface ReceiptDocumentProps {
  receipt: PrintedReceipt;
  business?: BusinessProfile;
  pan?: string;
  template?: ReceiptTemplate;
}

/** The PDF's title metadata. */
export function receiptDocumentTitle(receipt: Pick<Receipt, 'receipt_number' | 'client_name'>): string {
  return `${receipt.receipt_number} — ${receipt.client_name}`;
}

const defaultSignatureHeight = 36;

function signatureHeight(business: BusinessProfile): number {
  const height = Number(business.signatureHeight);
  return Number.isFinite(height) && height > 0 ? height : defaultSignatureHeight;
}

// The blocks below are plain functions, not components, so the document is
// one tree of renderer primitives from top to bottom.

function paidRow(receipt: PrintedReceipt, template: ReceiptTemplate) {
  const { paymentMode, statusStamp } = template.show;
  if (!paymentMode && !statusStamp) return null;
  const stampColor = receipt.paid ? template.accent : pdfColors.unpaid;
  return (
    <View style={s.paidRow}>
      {paymentMode ? (
        <Text style={{ fontSize: 9.5, color: pdfColors.muted }}>
          Payment mode: <Text style={{ color: pdfColors.text, fontWeight: 600 }}>{receipt.payment_mode}</Text>
        </Text>
      ) : (
        // Holds the left end so the stamp stays at the right.
        <View />
      )}
      {statusStamp && (
        <View style={[s.stamp, { borderColor: stampColor }]}>
          <Text style={[s.stampText, { color: stampColor }]}>{receipt.paid ? 'Paid' : 'Unpaid'}</Text>
        </View>
      )}
    </View>
  );
}

function bankBox(business: BusinessProfile) {
  const bank = business.bank;
  return (
    <View style={s.bank}>
      <Text style={s.label}>Bank details</Text>
      <Text style={s.bankLine}>{`Name: ${bank.name}`}</Text>
      <Text style={s.bankLine}>{`A/C No: ${bank.account}`}</Text>
      <Text style={s.bankLine}>{`IFSC: ${bank.ifsc}`}</Text>
      <Text style={s.bankLine}>{`Branch: ${bank.branch}`}</Text>
    </View>
  );
}

function signBlock(business: BusinessProfile) {
  const hasImage = isSignatureImage(business.signature);
  return (
    <View style={s.signBlock}>
      <Text style={s.signFor}>{`For ${business.name}`}</Text>
      {hasImage && (
        <Image
          src={business.signature}
          style={{ height: signatureHeight(business), maxWidth: 170, marginTop: 8, objectFit: 'contain' }}
        />
      )}
      {/* Without an image the line sits lower, leaving room to sign by hand. */}
      <View style={hasImage ? [s.signLine, { marginTop: 4 }] : s.signLine}>
        <Text style={s.signWho}>Authorised Signatory</Text>
      </View>
    </View>
  );
}

function bottomBlock(business: BusinessProfile, template: ReceiptTemplate) {
  const { bank, signature } = template.show;
  if (!bank && !signature) return null;
  return (
    <View style={s.bottom}>
      <View style={s.bottomRow}>
        {bank ? bankBox(business) : <View />}
        {signature && signBlock(business)}
      </View>
    </View>
  );
}

export function ReceiptDocument({ receipt, business = defaultBusinessProfile(), pan, template = defaultTemplate }: ReceiptDocumentProps) {
  const accent = template.accent;
  const show = template.show;
  const contact = receipt.client_contact ?? '';
  // Every text the page prints comes from these four, so their texts decide
  // which fallback fonts the document needs.
  const fonts = documentFontStacks(textsOf([receipt, business, template, pan]));
  const serif = { fontFamily: fonts.serif };
  return (
    <Document title={receiptDocumentTitle(receipt)}>
      <Page size="A4" orientation="portrait" style={[s.page, { fontFamily: fonts.sans }]}>
        {receipt.status === 'void' && (
          // Fixed, so a receipt that runs onto a second page is marked there too.
          <Text style={s.voidMark} fixed>
            VOID
          </Text>
        )}
        <Text style={[s.headerName, serif, { color: accent }]}>{business.name}</Text>
        <Text style={s.headerRole}>{`${business.role} · ${business.place}`}</Text>
        {show.contactLine && <Text style={s.headerContact}>{business.contact}</Text>}
        <View style={[s.doubleRule, { borderTopColor: accent, borderBottomColor: accent }]} />
        {show.docTag && <Text style={s.docTag}>{template.docTag || 'Receipt'}</Text>}

        <View style={s.metaRow}>
          <View>
            <Text style={s.receiptTag}>Receipt No.</Text>
            <Text style={s.receiptNo}>{receipt.receipt_number}</Text>
          </View>
          <View style={{ alignItems: 'flex-end' }}>
            <Text style={s.receiptTag}>Date</Text>
            <Text style={{ fontSize: 11, fontWeight: 600, marginTop: 2 }}>{formatDateLabel(receipt.date)}</Text>
          </View>
        </View>

        <View style={s.section}>
          <Text style={s.label}>Received with thanks from</Text>
          <Text style={s.clientName}>{receipt.client_name}</Text>
          {show.clientContact && contact !== '' && <Text style={s.clientContact}>{contact}</Text>}
          {show.pan && pan !== undefined && pan !== '' && <Text style={s.clientContact}>{`PAN: ${pan}`}</Text>}
        </View>

        <View style={s.section}>
          <Text style={s.label}>Towards</Text>
          <Text style={s.service}>{receipt.service_description}</Text>
        </View>

        <View style={[s.amountBox, { borderColor: accent }]}>
          <View>
            <Text style={s.label}>Amount received</Text>
            {show.amountWords && <Text style={s.amountWords}>{receipt.amount_in_words}</Text>}
          </View>
          <Text style={[s.amountFigure, serif, { color: accent }]}>{formatCurrency(receipt.amount)}</Text>
        </View>

        {paidRow(receipt, template)}
        {bottomBlock(business, template)}

        {show.footer && (
          <View style={s.thanksPinned} fixed>
            <View style={s.thanks}>
              <Text style={s.thanksText}>{template.footerText || ' '}</Text>
              <Text style={s.thanksText}>Computer-generated receipt.</Text>
            </View>
          </View>
        )}
      </Page>
    </Document>
  );
}
