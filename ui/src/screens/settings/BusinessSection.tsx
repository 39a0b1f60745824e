// The receipt branding: the business profile with its signature image,
// edited here and stored only by "Save branding".
import { useEffect, useState, type ReactNode } from 'react';
import { errorText, openDialog, processSignatureImage } from '../../commands';
import { Button, Card, Field, Input, LoadFailure, SectionTitle, cx } from '../../kit';
import { isSignatureImage, readBusinessProfile, saveBusinessProfile, type BankDetails, type BusinessProfile } from '../../stores';
import { signaturePreviewHeight, signatureSizeRange } from './settingsRules';
import { StatusLine, type SetStatus } from './StatusLine';

type TextKey = 'name' | 'role' | 'place' | 'contact';
type BankKey = keyof Pick<BankDetails, 'name' | 'account' | 'ifsc' | 'branch'>;

const profileFields: ReadonlyArray<{ label: string; key: TextKey; placeholder?: string }> = [
  { label: 'Business name', key: 'name' },
  { label: 'Title line', key: 'role', placeholder: 'Tax Consultant' },
  { label: 'Place', key: 'place' },
  { label: 'Contact line', key: 'contact', placeholder: 'Phone · email' },
];

const bankFields: ReadonlyArray<{ label: string; key: BankKey; mono?: boolean; upper?: boolean }> = [
  { label: 'Account name', key: 'name' },
  { label: 'Account number', key: 'account', mono: true },
  { label: 'IFSC', key: 'ifsc', mono: true, upper: true },
  { label: 'Branch', key: 'branch' },
];

export function BusinessSection({ status, setStatus }: { status: string | null; setStatus: SetStatus }) {
  const [profile, setProfile] = useState<BusinessProfile | null>(null);
  const [saved, setSaved] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    // A failed load shows its text where the form would be: an empty form
    // would pass for a profile never filled in, and saving it would
    // overwrite the stored one.
    readBusinessProfile()
      .then((loaded) => {
        if (live) setProfile(loaded);
      })
      .catch((reason: unknown) => {
        console.error(reason);
        if (live) setFailure(errorText(reason));
      });
    return () => {
      live = false;
    };
  }, []);

  const edit = (change: (current: BusinessProfile) => BusinessProfile) => {
    setProfile((current) => (current ? change(current) : current));
    setSaved(false);
  };
  const editBank = (key: BankKey, value: string) => edit((p) => ({ ...p, bank: { ...p.bank, [key]: value } }));

  const save = async () => {
    if (!profile) return;
    try {
      await saveBusinessProfile(profile);
      setSaved(true);
    } catch (reason) {
      // The note speaks of the last save: after a failed one it would be wrong.
      setSaved(false);
      setStatus(errorText(reason));
    }
  };

  const upload = async () => {
    try {
      const path = await openDialog({
        title: 'Choose signature image (photo or scan on white paper)',
        filters: [{ name: 'Image', extensions: ['png', 'jpg', 'jpeg'] }],
      });
      if (!path) return;
      setStatus('Extracting signature…');
      const signature = await processSignatureImage(path);
      edit((p) => ({ ...p, signature }));
      setStatus(null);
    } catch (reason) {
      setStatus(errorText(reason));
    }
  };

  return (
    <Card className="p-6">
      <SectionTitle>Receipt branding</SectionTitle>
      <p className="mt-2 text-sm text-paper-dim">Printed at the top of every PDF receipt. Bank details show in the receipt footer.</p>
      {failure !== null && <LoadFailure text={failure} className="mt-4" />}
      {profile && (
        <div className="mt-4 grid grid-cols-2 gap-4">
          {profileFields.map((field) => (
            <Field key={field.key} label={field.label}>
              <Input
                value={profile[field.key]}
                placeholder={field.placeholder}
                onChange={(e) => {
                  const value = e.target.value;
                  edit((p) => ({ ...p, [field.key]: value }));
                }}
              />
            </Field>
          ))}
          {bankFields.map((field) => (
            <Field key={`bank.${field.key}`} label={field.label}>
              <Input
                value={profile.bank[field.key]}
                className={cx(field.mono && 'font-mono')}
                onChange={(e) => editBank(field.key, field.upper ? e.target.value.toUpperCase() : e.target.value)}
              />
            </Field>
          ))}
          <SignatureBlock
            profile={profile}
            onUpload={() => void upload()}
            onRemove={() => edit((p) => ({ ...p, signature: '' }))}
            onSize={(signatureHeight) => edit((p) => ({ ...p, signatureHeight }))}
          />
          <div className="col-span-2 flex items-center justify-end gap-3">
            {saved && <span className="text-xs text-mint">Saved — next PDF uses it.</span>}
            <Button onClick={() => void save()}>Save branding</Button>
          </div>
        </div>
      )}
      <StatusLine text={status} />
    </Card>
  );
}

function SignatureBlock({
  profile,
  onUpload,
  onRemove,
  onSize,
}: {
  profile: BusinessProfile;
  onUpload: () => void;
  onRemove: () => void;
  onSize: (height: number) => void;
}) {
  const has = isSignatureImage(profile.signature);
  let preview: ReactNode;
  if (has) {
    preview = (
      <div className="flex min-h-14 min-w-48 items-center justify-center rounded-sm border border-line bg-white px-2 py-1">
        <img
          src={profile.signature}
          alt="Signature preview"
          className="max-w-full object-contain"
          style={{ height: `${signaturePreviewHeight(profile.signatureHeight)}px` }}
        />
      </div>
    );
  } else {
    preview = (
      <div className="flex h-14 w-48 items-center justify-center rounded-sm border border-dashed border-line-strong text-xs text-paper-faint">
        none uploaded
      </div>
    );
  }
  return (
    <div className="col-span-2">
      <div className="text-xs font-medium tracking-[0.05em] text-paper-dim uppercase">
        Signature{' '}
        <span className="tracking-normal text-paper-faint normal-case">— prints in the signature block; leave empty to sign by hand</span>
      </div>
      <div className="mt-1.5 flex items-center gap-3">
        {preview}
        <div className="flex flex-col gap-2">
          <div className="flex gap-2">
            <Button variant="ghost" onClick={onUpload}>
              {has ? 'Replace' : 'Upload signature'}
            </Button>
            {has && (
              <Button variant="ghost" onClick={onRemove}>
                Remove
              </Button>
            )}
          </div>
          {has && (
            <label className="flex items-center gap-2 text-xs text-paper-dim">
              Size
              <input
                type="range"
                min={signatureSizeRange.min}
                max={signatureSizeRange.max}
                step={signatureSizeRange.step}
                value={profile.signatureHeight}
                aria-label="Signature size on receipt"
                className="accent-mint-deep"
                onChange={(e) => onSize(Number(e.target.value))}
              />
              <span className="font-mono tabular">{profile.signatureHeight}pt</span>
            </label>
          )}
        </div>
      </div>
      <p className="mt-1.5 text-xs text-paper-faint">
        Photograph or scan the signature on white paper — the white background is removed automatically, only the ink prints. Preview shows print size.
      </p>
    </div>
  );
}
