#include "CachedEffectChain.h"

#include "CachedEffectChainKeys.h"

// The designs CachedEffectChain makes outside the pipeline's stages.
namespace velthorn::dsp
{
    // The designs and factors of a uniform piece, made before it runs: only for
    // the slots that are on, as the slots themselves would make them on their
    // first sample (the cabinet included).
    void CachedEffectChain::designFor (const ChainSettings& p)
    {
        if (p.wahOn != 0)
            followWah (p);

        if (p.distOn != 0)
            followDistortion (p);

        if (p.ampOn != 0)
        {
            followDrive (p);
            followLowShelf (p);
            followMidPeak (p);
            followHighShelf (p);
            if (! cabinetDesigned)
                designCabinet();
        }

        if (p.delOn != 0)
            followDelayTime (p);

        followOutputLevel (p);
    }

    // The cabinet's fixed voicing, designed the first time the amp slot runs.
    void CachedEffectChain::designCabinet()
    {
        cabHighPass.setHighPass (voicing::cabinetHighPassHz, voicing::cabinetHighPassQ);
        cabPeak.setPeak (voicing::cabinetDipHz, voicing::cabinetDipOctaves, voicing::cabinetDipDb);
        cabLowPass1.setLowPass (voicing::cabinetLowPassHz, voicing::cabinetLowPassQ);
        cabLowPass2.setLowPass (voicing::cabinetLowPassHz, voicing::cabinetLowPassQ);
        cabinetDesigned = true;
    }
}
